/*
 * Answers a page's dialogs without waiting and lays a strip over the view for what they said.
 * PageDialogs picks the answer and, for a chat view, hands a prefixed text to its callback;
 * PageNotice shortens the text it is given, sizes itself from the view and follows the view's
 * changes through an event filter.
 */
#include "qt/page_dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <utility>

#include "qt/web_profiles.h"

namespace quorvane::qt {
namespace {

// The text the engine asks with when a page's beforeunload handler wants to keep the user.
const QString& UnloadQuestion() {
  // Looked up in the engine's own translation context, so that Confirm also matches a translated
  // question. Looked up once, at the first call: a translator installed later does not change it.
  static const QString question = QCoreApplication::translate(
      "QWebEnginePage",
      "Are you sure you want to leave this page? Changes that you made may not be saved.");
  return question;
}

}  // namespace

PageNotice::PageNotice(QWidget* view) : QFrame(view) {
  setObjectName(QStringLiteral("quorvane-page-notice"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(8, 4, 8, 4);
  text_ = new QLabel(this);
  text_->setTextFormat(Qt::PlainText);
  text_->setWordWrap(true);
  layout->addWidget(text_, 1);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  // A click on OK leaves the keyboard focus where it was.
  ok->setFocusPolicy(Qt::NoFocus);
  layout->addWidget(ok);
  connect(ok, &QPushButton::clicked, this, &QWidget::hide);
  view->installEventFilter(this);
  hide();
}

void PageNotice::Show(const QString& text) {
  text_->setText(text.size() > kNoticeChars ? text.left(kNoticeChars) + QStringLiteral("...")
                                            : text);
  // Placed anew each time, as the filter skips changes while the notice is hidden and another text
  // may need another height.
  Place();
  show();
  raise();
}

bool PageNotice::eventFilter(QObject*, QEvent* event) {
  // The view's contents shrink under the notification question's bar, if one comes.
  const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::ContentsRectChange;
  if (moved && isVisible()) Place();
  return false;
}

void PageNotice::Place() {
  const int width = parentWidget()->width();
  const int height = heightForWidth(width);
  // heightForWidth gives the height of the wrapped text; without a positive one, the size hint
  // serves.
  setGeometry(0, parentWidget()->contentsRect().top(), width,
              height > 0 ? height : sizeHint().height());
}

PageDialogs::PageDialogs(WebViewKind kind, std::function<void(const QString&)> notify)
    : kind_(kind), notify_(std::move(notify)) {}

void PageDialogs::Alert(const QString& message) {
  Notify(QStringLiteral("This page says: ") + message);
}

bool PageDialogs::Confirm(const QString& message) {
  // beforeunload: leaving is never held back.
  if (message == UnloadQuestion()) return true;
  Notify(QStringLiteral("This page asked (answered Cancel): ") + message);
  return false;
}

bool PageDialogs::Prompt(const QString& message) {
  Notify(QStringLiteral("This page asked (answered Cancel): ") + message);
  return false;
}

void PageDialogs::Notify(const QString& text) {
  // Only the notice depends on the kind of view; the answers are the same for a banner.
  if (kind_ == WebViewKind::kChat && notify_) notify_(text);
}

}  // namespace quorvane::qt
