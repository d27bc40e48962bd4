#include "qt/permission_bar.h"

#include <QAccessible>
#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <utility>

namespace quorvane::qt {
namespace {

constexpr char kWants[] = " wants to show notifications";

}  // namespace

// Beside the view, not inside it: a web view shows screen readers its page alone, none of its
// other children.
PermissionBar::PermissionBar(QWidget* view)
    : QFrame(view->parentWidget() != nullptr ? view->parentWidget() : view), view_(view) {
  setObjectName(QLatin1String(kObjectName));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  setAccessibleName(QStringLiteral("Notification permission"));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 3, 8, 3);
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  // One line whatever the site: the text is cut to the width, never wrapped.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  layout->addWidget(text_, 1);
  allow_ = new QPushButton(QStringLiteral("Allow"), this);
  block_ = new QPushButton(QStringLiteral("Block"), this);
  for (QPushButton* button : {allow_, block_}) {
    // Not a default button: Enter in the page must never answer for the user.
    button->setAutoDefault(false);
    layout->addWidget(button);
  }
  connect(allow_, &QPushButton::clicked, this, [this] { Answer(true); });
  connect(block_, &QPushButton::clicked, this, [this] { Answer(false); });
  view->installEventFilter(this);
  text_->installEventFilter(this);
  // It goes with its view.
  if (parentWidget() != view) connect(view, &QObject::destroyed, this, [this] { delete this; });
  hide();
}

void PermissionBar::Ask(const QString& site, std::function<void(bool allow)> answer) {
  site_ = site;
  question_ = site + QLatin1String(kWants);
  answer_ = std::move(answer);
  text_->setAccessibleName(question_);
  setAccessibleDescription(question_);
  // In the tab order right after the page, as the bar is right above it; whatever came after
  // the page comes after the bar. The page is what has the focus for the view (a web view's
  // widget for its page, made anew with each page process), and that is what Tab leaves.
  QWidget* page = view_;
  while (page->focusProxy() != nullptr) page = page->focusProxy();
  QWidget::setTabOrder(page, allow_);
  QWidget::setTabOrder(allow_, block_);
  Place();
  if (view_->isVisible()) show();
  layout()->activate();
  ElideText();
  QAccessibleEvent alert(this, QAccessible::Alert);
  QAccessible::updateAccessibility(&alert);
}

void PermissionBar::Withdraw() {
  answer_ = nullptr;
  hide();
}

void PermissionBar::Answer(bool allow) {
  std::function<void(bool)> answer = std::move(answer_);
  answer_ = nullptr;
  const bool had_focus = allow_->hasFocus() || block_->hasFocus();
  hide();
  // The focus goes back to the page rather than on to whatever follows in the window.
  if (had_focus) view_->setFocus(Qt::OtherFocusReason);
  if (answer) answer(allow);
}

bool PermissionBar::eventFilter(QObject* watched, QEvent* event) {
  if (watched == text_) {
    if (event->type() == QEvent::Resize) ElideText();
    return false;
  }
  switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Move:
      if (isVisible()) Place();
      break;
    case QEvent::Hide:
      // Back with the view, if the question is still open.
      if (answer_) QFrame::hide();
      break;
    case QEvent::Show:
      if (answer_) {
        Place();
        show();
      }
      break;
    default:
      break;
  }
  return false;
}

// The page makes room for the bar, as under a browser's bar: nothing of it is covered.
void PermissionBar::showEvent(QShowEvent* event) {
  QFrame::showEvent(event);
  view_->setContentsMargins(0, height(), 0, 0);
}

void PermissionBar::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  view_->setContentsMargins(0, 0, 0, 0);
}

void PermissionBar::Place() {
  const QPoint top_left = view_ == parentWidget() ? QPoint(0, 0) : view_->pos();
  setGeometry(QRect(top_left, QSize(view_->width(), sizeHint().height())));
  if (isVisible()) view_->setContentsMargins(0, height(), 0, 0);
  raise();
}

void PermissionBar::ElideText() {
  // A long host name is cut in its middle; what the site asks for always shows whole.
  const QFontMetrics metrics = text_->fontMetrics();
  const QString wants = QLatin1String(kWants);
  const int room = text_->contentsRect().width() - metrics.horizontalAdvance(wants);
  text_->setText(room > 0 ? metrics.elidedText(site_, Qt::ElideMiddle, room) + wants : question_);
}

}  // namespace quorvane::qt
