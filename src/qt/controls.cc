#include "qt/controls.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QWheelEvent>
#include <utility>

namespace quorvane::qt {

TopLevelWindow::TopLevelWindow(std::string name,
                               std::function<void(TopLevelWindow*)> on_close_request)
    : QWidget(nullptr), name_(std::move(name)), on_close_request_(std::move(on_close_request)) {}

void TopLevelWindow::closeEvent(QCloseEvent* event) {
  // The core unloads the window (DestroyWindow) while this report runs; the widget itself is
  // deleted later, so it is safe to return here.
  event->ignore();
  if (on_close_request_) on_close_request_(this);
}

PushButton::PushButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {}

void PushButton::keyPressEvent(QKeyEvent* event) {
  // Qt lets Enter press only a dialog's default buttons; here it presses the focused button.
  // With Ctrl, Alt or Shift it is some other command and passes on.
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
    // Held down, the key presses once, as Space does.
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

DataSourceBar::DataSourceBar(const QString& caption, QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto add_button = [&](Qt::ArrowType arrow) {
    auto* b = new QToolButton(this);
    b->setArrowType(arrow);
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(b);
  };
  add_button(Qt::LeftArrow);
  add_button(Qt::LeftArrow);
  auto* label = new QLabel(caption, this);
  label->setFrameShape(QFrame::Panel);
  label->setFrameShadow(QFrame::Sunken);
  label->setAutoFillBackground(true);
  label->setTextFormat(Qt::PlainText);
  layout->addWidget(label, 1);
  add_button(Qt::RightArrow);
  add_button(Qt::RightArrow);
}

ComboList::ComboList(QWidget* parent, std::function<void(Part)> on_click,
                     std::function<void(int)> on_chosen)
    : QComboBox(parent), on_click_(std::move(on_click)), on_chosen_(std::move(on_chosen)) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  // Qt would make a typed text that equals an entry the chosen one when the edit area loses
  // the focus; a choice is made in the open list only.
  QObject::disconnect(lineEdit(), &QLineEdit::editingFinished, nullptr, nullptr);
  lineEdit()->installEventFilter(this);
  // `activated` comes for a user's choice only (mouse or keyboard in the open list), never
  // for a change made by the program.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (on_chosen_) on_chosen_(index);
    if (on_click_) on_click_(Part::kEntries);
  });
}

void ComboList::SetEntries(const QStringList& entries) {
  const QString text = currentText();
  {
    const QSignalBlocker blocker(this);
    clear();
    addItems(entries);
    setCurrentIndex(-1);
  }
  SetEditText(text);
}

void ComboList::SetEditText(const QString& text) {
  const QSignalBlocker blocker(this);
  setEditText(text);
  lineEdit()->setCursorPosition(0);
}

bool ComboList::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (on_click_) on_click_(Part::kEditArea);
  }
  return QComboBox::eventFilter(watched, event);
}

void ComboList::mousePressEvent(QMouseEvent* event) {
  // Whatever of the control lies outside the edit area is the drop-down button and its frame.
  // The report comes before the list opens, as the click notification precedes the drop-down.
  if (event->button() == Qt::LeftButton && on_click_) on_click_(Part::kButton);
  QComboBox::mousePressEvent(event);
}

void ComboList::keyPressEvent(QKeyEvent* event) {
  // On the closed list Qt's arrow keys would choose entries one by one, each a choice of a
  // room; here they open the list instead, where Enter makes the choice.
  switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      showPopup();
      event->accept();
      return;
    default:
      break;
  }
  QComboBox::keyPressEvent(event);
}

void ComboList::wheelEvent(QWheelEvent* event) {
  // The wheel would choose entries on the closed list as well.
  event->ignore();
}

}  // namespace quorvane::qt
