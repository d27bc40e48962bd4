#include "qt/engine_stopped.h"

#include <QEvent>
#include <QLabel>
#include <QMetaMethod>
#include <QMetaObject>
#include <QPalette>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstdio>
#include <cstring>
#include <utility>

#include "qt/local_page.h"

namespace quorvane::qt {

EngineStoppedGuard::EngineStoppedGuard(QWebEnginePage* page, std::function<QString()> address,
                                       std::function<void(int status)> ended)
    : QObject(page), page_(page), address_(std::move(address)), ended_(std::move(ended)) {
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
    if (!ok) return;
    said_ = false;
    HideNotice();
  });
  // As QSignalSpy does: the signal calls this object's first method past QObject's own, which
  // qt_metacall below takes.
  const QMetaObject* meta = page->metaObject();
  for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
    if (meta->method(i).name() == "renderProcessTerminated") {
      QMetaObject::connect(page, i, this, QObject::staticMetaObject.methodCount(),
                           Qt::DirectConnection);
      break;
    }
  }
}

int EngineStoppedGuard::qt_metacall(QMetaObject::Call call, int id, void** arguments) {
  id = QObject::qt_metacall(call, id, arguments);
  if (id < 0 || call != QMetaObject::InvokeMetaMethod) return id;
  if (id == 0) {
    // The status's bytes, as the int the enum is stored in.
    int status = 0;
    std::memcpy(&status, arguments[1], sizeof status);
    Ended(status);
  }
  return -1;
}

QString EngineStoppedGuard::NoticeText() {
  return QStringLiteral(
      "The web page could not be shown: the web engine stopped. Restart Quorvane.");
}

void EngineStoppedGuard::Ended(int status) {
  // The engine gives the four it knows; a launch that failed (no zygote to fork the process)
  // has none of them.
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
    case QWebEnginePage::AbnormalTerminationStatus:
    case QWebEnginePage::CrashedTerminationStatus:
    case QWebEnginePage::KilledTerminationStatus:
      if (ended_) ended_(status);
      return;
    default:
      break;
  }
  if (!said_) {
    said_ = true;
    std::fprintf(stderr,
                 "quorvane: a web view could not show %s: the web engine stopped; restart "
                 "Quorvane\n",
                 qPrintable(OneLine(address_ ? address_() : QString())));
  }
  ShowNotice();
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
