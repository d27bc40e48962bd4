// Desktop notifications for the chat view. A site's request to show them asks the user in a bar
// across the view (permission_bar.h); the answer is kept for the site between runs
// (site_permissions.h), in the chat view's storage folder; the notifications of allowed sites
// go to the desktop's notification service (desktop_notifier.h), and one that comes while the
// main window is not active also asks the window system for the user's attention. Part of the
// web module.
#pragma once

class QWebEnginePage;
class QWebEngineView;

namespace quorvane::qt {

// The name of the file, in the profile's storage folder, that keeps the answers.
inline constexpr char kSitePermissionsFile[] = "site-permissions.json";

// Makes `page`'s requests to show notifications ask the user through a bar in `view`, and its
// profile's notifications (of allowed sites only) reach the desktop. `page` is `view`'s page
// and its profile the chat view's; requests for anything else are not handled here.
void AttachNotificationGate(QWebEngineView* view, QWebEnginePage* page);

}  // namespace quorvane::qt
