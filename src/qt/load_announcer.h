// Tells a screen reader when a page has loaded in the chat view. Qt WebEngine sends assistive
// technologies nothing when a page load finishes (nor for a form sent or a link followed), so
// a blind user would not know that the room asked for is there. Part of the web module.
#pragma once

class QString;
class QUrl;
class QWebEngineView;

namespace quorvane::qt {

// What is said when a page has loaded: "TITLE loaded", or "ADDRESS loaded" for a page without
// a title of its own; the title alone for the program's own local pages (which are no web
// address), and nothing (empty) for the blank page.
QString LoadAnnouncement(const QString& title, const QUrl& url);

// Makes the announcers known to Qt's accessibility (the factory of their accessible objects, one
// list for the whole process). Once, after the application exists and before the first
// AnnounceLoads: the web module's plugin object sees to that.
void InstallLoadAnnouncements();

// From now on, each load that finishes in `view` is announced once, by a notification that
// screen readers speak (role Notification, shown and named with the announcement). Nothing is
// seen on screen. The announcer lives as long as the view. REQUIRES: InstallLoadAnnouncements
// has run.
void AnnounceLoads(QWebEngineView* view);

}  // namespace quorvane::qt
