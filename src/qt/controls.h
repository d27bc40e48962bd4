// The widgets behind the design's control kinds that plain Qt widgets do not cover: the
// top-level window (a close becomes a report, not a close), the push button that Enter
// presses, the data source's navigation bar and the drop-down room list with its three click
// parts.
#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <string>

class QCloseEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace quorvane::qt {

// A window of the program. The user's close request is reported and refused: the core decides
// and destroys the window itself.
class TopLevelWindow : public QWidget {
 public:
  TopLevelWindow(std::string name, std::function<void(TopLevelWindow*)> on_close_request);

  const std::string& name() const { return name_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::string name_;
  std::function<void(TopLevelWindow*)> on_close_request_;
};

// A push button that Enter, on the main keys or the keypad, presses while it has the focus,
// as Space does. Enter anywhere else in the window presses no button: neither is a default
// button.
class PushButton : public QPushButton {
 public:
  PushButton(const QString& text, QWidget* parent);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

// The ADO data control's look: first/previous buttons, the caption, next/last buttons. Purely
// visual; it takes no focus and reports nothing.
class DataSourceBar : public QWidget {
 public:
  DataSourceBar(const QString& caption, QWidget* parent);
};

// The drop-down list. An editable edit area over a drop-down button; the entries come from
// SetEntries. Clicks on the button and in the edit area, and a choice in the open list, are
// reported through the callbacks; a choice reports `on_chosen` before `on_click`.
class ComboList : public QComboBox {
 public:
  enum class Part { kButton, kEditArea, kEntries };

  ComboList(QWidget* parent, std::function<void(Part)> on_click,
            std::function<void(int)> on_chosen);

  // Replaces the entries; the edit area keeps its text.
  void SetEntries(const QStringList& entries);
  // The edit area's text, which need not be one of the entries.
  void SetEditText(const QString& text);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  std::function<void(Part)> on_click_;
  std::function<void(int)> on_chosen_;
};

}  // namespace quorvane::qt
