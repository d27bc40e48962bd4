// What a page of a web view may have of the machine: no permission but the chat page's
// notifications (which notification_gate.h asks the user about), no file-system access, no
// protocol handler, no full screen, and a file chooser only in the chat view, for opening.
// The program has no way to ask the user for the rest, and an ad has no business with any of
// it. Part of the web module.
#pragma once

#include <QWebEnginePage>

namespace quorvane::qt {

enum class WebViewKind : int;

// Whether a request for `feature` by a page of a view of `kind` is denied at once; the one
// that is not, the chat view's notifications, is left to the notification gate.
bool DeniedAtOnce(WebViewKind kind, QWebEnginePage::Feature feature);

// Whether a page of a view of `kind` may show the file chooser of `mode`.
bool MayChooseFiles(WebViewKind kind, QWebEnginePage::FileSelectionMode mode);

// Answers `page`'s requests for permissions, file-system access, protocol handlers and full
// screen, as `page`'s own handlers: connected before any other part's, the notification
// gate's included. `page` is a page of a view of `kind`.
void GuardPermissions(QWebEnginePage* page, WebViewKind kind);

}  // namespace quorvane::qt
