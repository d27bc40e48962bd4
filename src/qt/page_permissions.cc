#include "qt/page_permissions.h"

#include <QUrl>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>

#include "qt/web_profiles.h"

namespace quorvane::qt {

bool DeniedAtOnce(WebViewKind kind, QWebEnginePage::Feature feature) {
  // Camera, microphone, location, screen capture, pointer lock: no page gets them; the
  // program has no way to ask the user. A chat page's notifications are the user's to allow
  // (notification_gate.h); the banner's are denied too.
  return kind != WebViewKind::kChat || feature != QWebEnginePage::Notifications;
}

bool MayChooseFiles(WebViewKind kind, QWebEnginePage::FileSelectionMode mode) {
  // A Save dialog is only ever a file-system picker's, and it would make the file chosen.
  return kind != WebViewKind::kBanner && mode != QWebEnginePage::FileSelectSave;
}

void GuardPermissions(QWebEnginePage* page, WebViewKind kind) {
  QObject::connect(page, &QWebEnginePage::featurePermissionRequested, page,
                   [page, kind](const QUrl& origin, QWebEnginePage::Feature feature) {
                     if (!DeniedAtOnce(kind, feature)) return;
                     page->setFeaturePermission(origin, feature,
                                                QWebEnginePage::PermissionDeniedByUser);
                   });
  QObject::connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
                   [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
                   [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
  QObject::connect(page, &QWebEnginePage::fullScreenRequested, page,
                   [](QWebEngineFullScreenRequest request) { request.reject(); });
}

}  // namespace quorvane::qt
