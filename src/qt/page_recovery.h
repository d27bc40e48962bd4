// A page whose process ended abnormally (crashed, killed) is loaded again once by itself, so
// that a room's page that died comes back without the user's doing; one that dies again at
// once is not tried a third time (it would spin), and the view shows a local page saying so.
// It hears the page's process through the EngineStoppedGuard (engine_stopped.h), which hears
// every end first and handles the engine that can start no process at all. Part of the web
// module.
#pragma once

#include <QElapsedTimer>

class QWebEnginePage;

namespace quorvane::qt {

class PageNavigation;

class PageRecovery {
 public:
  // For `page`, whose address rule is `navigation`; both outlive it.
  PageRecovery(QWebEnginePage* page, PageNavigation* navigation);

  // The program's Navigate: the page may be loaded again by itself once more.
  void Reset() { recovered_.invalidate(); }

 private:
  void Recover();

  QWebEnginePage* const page_;
  PageNavigation* const navigation_;
  QElapsedTimer recovered_;
};

}  // namespace quorvane::qt
