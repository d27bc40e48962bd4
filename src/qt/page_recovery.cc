#include "qt/page_recovery.h"

#include <QMetaObject>
#include <QString>
#include <QWebEnginePage>
#include <cstdio>

#include "qt/engine_stopped.h"
#include "qt/local_page.h"
#include "qt/page_navigation.h"

namespace quorvane::qt {
namespace {

// A second abnormal end this soon after a page was loaded again counts as dying again at once.
constexpr qint64 kDiesAgainWithinMs = 10000;

}  // namespace

PageRecovery::PageRecovery(QWebEnginePage* page, PageNavigation* navigation)
    : page_(page), navigation_(navigation) {
  // The guard hears every end of the page's process first; it passes on the ends of a
  // process that did start.
  new EngineStoppedGuard(
      page, [navigation] { return navigation->Handed(); },
      [this](int status) {
        if (status == QWebEnginePage::NormalTerminationStatus) return;
        // Not from inside the engine's own notification.
        QMetaObject::invokeMethod(
            page_, [this] { Recover(); }, Qt::QueuedConnection);
      });
}

// Loads what the view showed again, once; a page that dies again at once is not tried a
// third time, until the program's next Navigate.
void PageRecovery::Recover() {
  if (recovered_.isValid() && recovered_.elapsed() < kDiesAgainWithinMs) {
    recovered_.invalidate();
    const QString address = navigation_->Handed();
    std::fprintf(stderr, "quorvane: the page in a web view stopped again: %s\n",
                 qPrintable(OneLine(address)));
    navigation_->ShowLocalPage(LocalPage(QStringLiteral("This page stopped"), address,
                                         QStringLiteral("Its process ended twice in a row.")));
    return;
  }
  recovered_.start();
  navigation_->ShowAgain();
}

}  // namespace quorvane::qt
