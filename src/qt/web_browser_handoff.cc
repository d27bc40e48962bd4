#include "qt/web_browser_handoff.h"

#include <QDesktopServices>
#include <QObject>
#include <QUrl>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>

namespace quorvane::qt {

bool BrowserMayOpen(const QUrl& url) {
  return url.isValid() && !url.host().isEmpty() &&
         (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

bool OpenInBrowser(const QUrl& url) {
  return BrowserMayOpen(url) && QDesktopServices::openUrl(url);
}

void HandNewWindowsToBrowser(QWebEnginePage* page) {
  // The request is not taken (openIn is never called), so the engine then asks createWindow,
  // which opens nothing; a window.open gets null, as under a popup blocker.
  QObject::connect(page, &QWebEnginePage::newWindowRequested, page,
                   [](QWebEngineNewWindowRequest& request) {
                     // A page's own script (on load, on a timer) never reaches the desktop.
                     if (!request.isUserInitiated()) return;
                     OpenInBrowser(request.requestedUrl());
                   });
}

}  // namespace quorvane::qt
