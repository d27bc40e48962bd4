// What the desktop's web browser is handed from the web views: a page's request for a new
// window (a target=_blank link, window.open, a form with a target) that a person's click made,
// and the context menu's "Open link in browser". Part of the web module.
#pragma once

class QUrl;
class QWebEnginePage;

namespace quorvane::qt {

// Whether the browser may be handed `url`: http: and https: addresses only (a local file, a
// script, another program's scheme never leave the program this way).
bool BrowserMayOpen(const QUrl& url);

// Hands `url` to the desktop's own opener (QDesktopServices: xdg-open, or the desktop portal)
// if BrowserMayOpen; returns whether it did. Returns at once: the opener runs on its own.
bool OpenInBrowser(const QUrl& url);

// From now on, of `page`'s requests for a new window, those a person's click made open their
// address in the browser, once each; the others open nothing. None opens a window of the
// program's, and the page stays where it is.
void HandNewWindowsToBrowser(QWebEnginePage* page);

}  // namespace quorvane::qt
