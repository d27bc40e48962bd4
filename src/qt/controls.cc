#include "qt/controls.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QItemSelectionModel>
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

UnseenControl::UnseenControl(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::NoFocus);
  hide();
}

namespace {

class UnseenAccessible : public QAccessibleWidget {
 public:
  explicit UnseenAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Client) {}

  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.invisible = true;
    s.offscreen = true;
    s.focusable = false;
    s.focused = false;
    return s;
  }
  int childCount() const override { return 0; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
};

QAccessibleInterface* UnseenControlsFactory(const QString& class_name, QObject* object) {
  // Neither class has a meta-object of its own, so Qt asks for them under QWidget's name.
  if (class_name != QLatin1String("QWidget")) return nullptr;
  auto* widget = static_cast<QWidget*>(object);
  if (dynamic_cast<DataSourceBar*>(widget) == nullptr &&
      dynamic_cast<UnseenControl*>(widget) == nullptr) {
    return nullptr;
  }
  return new UnseenAccessible(widget);
}

}  // namespace

void InstallUnseenControlsAccessibility() {
  static const bool installed = [] {
    QAccessible::installFactory(&UnseenControlsFactory);
    return true;
  }();
  (void)installed;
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
  // for a change made by the program. One opening of the list makes one choice: while a
  // screen reader runs, Qt's bridge to it holds each key back and delivers it again once the
  // screen reader has let it pass, and the open list acts on Enter in the shortcut check that
  // both deliveries make, so Enter would report its choice twice.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (!open_for_a_choice_) return;
    open_for_a_choice_ = false;
    if (on_chosen_) on_chosen_(index);
    if (on_click_) on_click_(Part::kEntries);
  });
  // A screen reader chooses an entry by selecting it in the list's view (or by the entry's
  // action, which selects it), open or closed. The user's own moves through the open list
  // select too, but always make the entry the current one right after, in the same call;
  // a press of the mouse selects while its button is down. Neither is a choice until the
  // click or Enter that `activated` reports.
  QItemSelectionModel* selection = view()->selectionModel();
  connect(selection, &QItemSelectionModel::currentChanged, this, [this] { ++current_changes_; });
  connect(selection, &QItemSelectionModel::selectionChanged, this,
          [this](const QItemSelection& selected, const QItemSelection&) {
            if (own_selection_change_ || QGuiApplication::mouseButtons() != Qt::NoButton) return;
            const QModelIndexList indexes = selected.indexes();
            if (indexes.size() != 1) return;
            const int row = indexes.front().row();
            const unsigned seen = current_changes_;
            QMetaObject::invokeMethod(
                this,
                [this, row, seen] {
                  if (current_changes_ == seen) OnViewSelection(row);
                },
                Qt::QueuedConnection);
          });
}

void ComboList::showPopup() {
  open_for_a_choice_ = true;
  own_selection_change_ = true;
  QComboBox::showPopup();
  own_selection_change_ = false;
}

void ComboList::hidePopup() {
  own_selection_change_ = true;
  QComboBox::hidePopup();
  // Nothing stays selected in the closed list, so that selecting the room on show again is a
  // choice again.
  view()->selectionModel()->clearSelection();
  own_selection_change_ = false;
}

void ComboList::OnViewSelection(int row) {
  if (row < 0 || row >= count()) return;
  if (view()->isVisible()) {
    hidePopup();
  } else {
    own_selection_change_ = true;
    view()->selectionModel()->clearSelection();
    own_selection_change_ = false;
  }
  Choose(row);
}

void ComboList::Choose(int index) {
  // The edit area shows the entry, as after a click on it in the open list.
  own_selection_change_ = true;
  setCurrentIndex(index);
  own_selection_change_ = false;
  if (on_chosen_) on_chosen_(index);
  if (on_click_) on_click_(Part::kEntries);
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

void ComboList::SetAccessibleLabel(const QString& label) {
  setAccessibleName(label);
  // The edit area has the focus while the list has it: it is what a screen reader announces.
  lineEdit()->setAccessibleName(label);
  auto* buddy_label = new QLabel(label, parentWidget());
  buddy_label->setTextFormat(Qt::PlainText);
  buddy_label->setBuddy(this);
  buddy_label->hide();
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
