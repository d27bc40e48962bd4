// The web module: everything that links Qt WebEngine, loaded by web_view.cc at run time so that
// the program's first window never pays for the web engine's start-up.
#include "qt/web_module.h"

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <deque>

namespace {

// The profile a view's page lives in. The warm-up makes the profiles through this function as
// well, so that it warms exactly what the views will use.
QWebEngineProfile* ViewProfile() { return QWebEngineProfile::defaultProfile(); }

// The views to come: the main window's banner and chat view.
constexpr int kViewsToCome = 2;

class GuardedPage : public QWebEnginePage {
 public:
  explicit GuardedPage(QWebEngineProfile* profile, QObject* parent)
      : QWebEnginePage(profile, parent) {
    // Camera, microphone, location, notifications, screen capture, pointer lock: no page
    // gets them; the program has no way to ask the user.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
              setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });

    QWebEngineSettings* s = settings();
    s->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    s->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    // Pages from the web never read local files; local pages (the demo pages) may not reach
    // out to the web from script either.
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    s->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    s->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    s->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    s->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  }

 protected:
  // window.open, target="_blank" and "open in new window" of the context menu: nothing opens.
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
};

// Pages made ahead of their views, each with its renderer running, oldest first.
std::deque<QPointer<QWebEnginePage>>& SparePages() {
  static std::deque<QPointer<QWebEnginePage>> pages;
  return pages;
}

// Once the first view is made, every view the program has is made (the main window makes its
// two together), and a spare page made after it would never be used.
bool& ViewsMade() {
  static bool made = false;
  return made;
}

// A spare page of `profile`, or null.
QWebEnginePage* TakeSparePage(QWebEngineProfile* profile) {
  std::deque<QPointer<QWebEnginePage>>& pages = SparePages();
  for (auto it = pages.begin(); it != pages.end(); ++it) {
    if (!it->isNull() && (*it)->profile() == profile) {
      QWebEnginePage* page = it->data();
      pages.erase(it);
      return page;
    }
  }
  return nullptr;
}

}  // namespace

extern "C" QWidget* quorvane_web_create_view(QWidget* parent) {
  ViewsMade() = true;
  auto* view = new QWebEngineView(parent);
  QWebEngineProfile* profile = ViewProfile();
  QWebEnginePage* page = TakeSparePage(profile);
  if (page != nullptr) {
    page->setParent(view);
  } else {
    page = new GuardedPage(profile, view);
  }
  view->setPage(page);
  return view;
}

extern "C" int quorvane_web_warm_up(int step) {
  if (step == 0) {
    ViewProfile();
    return 1;
  }
  if (step < 1 || step > kViewsToCome || ViewsMade()) return -1;
  auto* page = new GuardedPage(ViewProfile(), nullptr);
  // The engine's own blank page: it makes the page's renderer start, and asks nothing of the
  // network. The first real address then commits in that same renderer.
  page->load(QUrl(QStringLiteral("about:blank")));
  SparePages().emplace_back(page);
  return step < kViewsToCome ? step + 1 : -1;
}

extern "C" void quorvane_web_release_spares() {
  std::deque<QPointer<QWebEnginePage>> pages;
  pages.swap(SparePages());
  for (const QPointer<QWebEnginePage>& page : pages) delete page.data();
}

extern "C" void quorvane_web_navigate(QWidget* view, const QString& address) {
  static_cast<QWebEngineView*>(view)->setUrl(QUrl(address));
}
