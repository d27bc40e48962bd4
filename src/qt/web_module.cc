// The web module: everything that links Qt WebEngine, loaded by web_view.cc at run time so that
// the program's first window never pays for the web engine's start-up.
#include "qt/web_module.h"

#include <QString>
#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace {

class GuardedPage : public QWebEnginePage {
 public:
  explicit GuardedPage(QObject* parent)
      : QWebEnginePage(QWebEngineProfile::defaultProfile(), parent) {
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

}  // namespace

extern "C" QWidget* quorvane_web_create_view(QWidget* parent) {
  auto* view = new QWebEngineView(parent);
  view->setPage(new GuardedPage(view));
  return view;
}

extern "C" void quorvane_web_navigate(QWidget* view, const QString& address) {
  static_cast<QWebEngineView*>(view)->setUrl(QUrl(address));
}
