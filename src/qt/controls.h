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
// visual; it takes no focus and reports nothing. It is never seen (hidden, or covered whole by
// the agreement text), so assistive technologies are told it is not showing and has no parts.
class DataSourceBar : public QWidget {
 public:
  DataSourceBar(const QString& caption, QWidget* parent);
};

// A control the design never shows (the hidden text boxes and data sources): it holds its
// place and nothing else. Its text lives in the core; a widget that drew or announced it
// would only make a screen reader speak what no one can see.
class UnseenControl : public QWidget {
 public:
  explicit UnseenControl(QWidget* parent);
};

// Makes assistive technologies see DataSourceBar and UnseenControl as neither showing nor
// focusable, with no parts. Idempotent; REQUIRES: a QApplication exists.
void InstallUnseenControlsAccessibility();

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
  // What a screen reader calls the list. Qt names a combo box by its text on Linux and finds
  // its label in a QLabel whose buddy it is; that label is never shown.
  void SetAccessibleLabel(const QString& label);

  void showPopup() override;
  void hidePopup() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  // A choice of entry `index`, made in the open list or through an assistive technology.
  void Choose(int index);
  // An entry selected in the list's view without the user moving through the open list: an
  // assistive technology's selection, or its action on the entry.
  void OnViewSelection(int row);

  std::function<void(Part)> on_click_;
  std::function<void(int)> on_chosen_;
  // Set while the list itself moves the view's selection (opening, closing, a choice).
  bool own_selection_change_ = false;
  // Counts the view's current-entry changes: the user's moves in the open list make one, an
  // assistive technology's selection none.
  unsigned current_changes_ = 0;
  // Whether the open list may still report a choice: set as it opens, cleared by the choice.
  bool open_for_a_choice_ = false;
};

}  // namespace quorvane::qt
