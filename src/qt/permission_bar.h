// A line across the top of the chat view in which a site asks to show notifications, with an
// Allow and a Block button. It waits for no one: the page, the program and the rest of the
// window go on while it shows, and the user answers when they like, or never. Qt Widgets only.
#pragma once

#include <QFrame>
#include <QString>
#include <functional>

class QLabel;
class QPushButton;

namespace quorvane::qt {

class PermissionBar : public QFrame {
 public:
  static constexpr char kObjectName[] = "quorvane-permission-bar";

  // Across the top of `view`, above it; hidden until Ask.
  explicit PermissionBar(QWidget* view);

  // Shows "SITE wants to show notifications" (`site` as the user reads it) and calls `answer`
  // with true for Allow, false for Block; replaces a question on show. Takes no focus: Tab
  // reaches the buttons, a screen reader hears the question as an alert.
  void Ask(const QString& site, std::function<void(bool allow)> answer);

  // Hides the bar; the question on show goes unanswered.
  void Withdraw();

  // Whether a question is open (on show, or to show again with its view).
  bool Asking() const { return static_cast<bool>(answer_); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  void Answer(bool allow);
  void Place();
  void ElideText();

  QWidget* const view_;
  QLabel* text_;
  QPushButton* allow_;
  QPushButton* block_;
  QString site_;
  QString question_;
  std::function<void(bool)> answer_;
};

}  // namespace quorvane::qt
