// Desktop notifications for the chat view. A site's request to show them asks the user in a bar
// across the view (permission_bar.h); the answer is kept for the site between runs
// (site_permissions.h), in the chat view's storage folder; the notifications of allowed sites
// go to the desktop's notification service (desktop_notifier.h), and one that comes while the
// main window is not active also asks the window system for the user's attention. Part of the
// web module.
#pragma once

#include <memory>

class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;

namespace quorvane::qt {

// The name of the file, in the profile's storage folder, that keeps the answers.
inline constexpr char kSitePermissionsFile[] = "site-permissions.json";

// The notifications of the chat view's profile: the answers kept for each site (read when it is
// made), the notifications on show and the main window they bring back. Its owner (WebProfiles)
// makes it for the profile and deletes it after the profile, whose presenter it is.
class NotificationGate {
 public:
  // Becomes `profile`'s notification presenter: only allowed sites' notifications reach the
  // desktop.
  explicit NotificationGate(QWebEngineProfile* profile);
  ~NotificationGate();
  NotificationGate(const NotificationGate&) = delete;
  NotificationGate& operator=(const NotificationGate&) = delete;

  // Makes `page`'s requests to show notifications ask the user through a bar in `view`, and
  // `view`'s window the one the notifications bring back. `page` is `view`'s page, of this
  // gate's profile; requests for anything else are not handled here.
  void Attach(QWebEngineView* view, QWebEnginePage* page);

 private:
  class Gate;
  std::unique_ptr<Gate> gate_;
};

}  // namespace quorvane::qt
