#include "qt/engine_stopped.h"

#include <QEvent>
#include <QLabel>
#include <QPalette>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>

namespace quorvane::qt {
namespace {

// What reaches the terminal of an address the database chose: one line, bounded.
QString OneLineAddress(QString text) {
  if (text.size() > 200) text = text.left(200) + QStringLiteral("...");
  for (QChar& c : text) {
    if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
  }
  return text;
}

}  // namespace

EngineStoppedGuard::EngineStoppedGuard(QWebEnginePage* page) : QObject(page), page_(page) {
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (!ok) return;
    said_ = false;
    HideNotice();
  });
}

QString EngineStoppedGuard::NoticeText() {
  return QStringLiteral(
      "The web page could not be shown: the web engine stopped. Restart Quorvane.");
}

bool EngineStoppedGuard::CouldNotStart(int termination_status, const QString& address) {
  // The engine gives the four it knows; a launch that failed (no zygote to fork the process)
  // has none of them.
  switch (termination_status) {
    case QWebEnginePage::NormalTerminationStatus:
    case QWebEnginePage::AbnormalTerminationStatus:
    case QWebEnginePage::CrashedTerminationStatus:
    case QWebEnginePage::KilledTerminationStatus:
      return false;
    default:
      break;
  }
  if (!said_) {
    said_ = true;
    std::fprintf(stderr,
                 "quorvane: a web view could not show %s: the web engine stopped; restart "
                 "Quorvane\n",
                 qPrintable(OneLineAddress(address)));
  }
  ShowNotice();
  return true;
}

void EngineStoppedGuard::ShowNotice() {
  QWebEngineView* view = QWebEngineView::forPage(page_);
  if (view == nullptr) return;  // a page made ahead of its view: the view shows it when taken
  if (notice_ == nullptr || notice_->parentWidget() != view) {
    delete notice_.data();
    notice_ = new QLabel(NoticeText(), view);
    notice_->setObjectName(QStringLiteral("quorvane-engine-stopped"));
    notice_->setAlignment(Qt::AlignCenter);
    notice_->setWordWrap(true);
    notice_->setMargin(12);
    notice_->setAutoFillBackground(true);
    notice_->setBackgroundRole(QPalette::Window);
    view->installEventFilter(this);
  }
  notice_->setGeometry(view->rect());
  notice_->show();
  notice_->raise();
}

void EngineStoppedGuard::HideNotice() {
  if (notice_ != nullptr) notice_->hide();
}

bool EngineStoppedGuard::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && notice_ != nullptr && watched == notice_->parentWidget()) {
    notice_->setGeometry(notice_->parentWidget()->rect());
  }
  return false;
}

}  // namespace quorvane::qt
