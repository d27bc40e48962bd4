// What each kind of web view keeps and what its pages may do: the views' profiles (their
// cookies, storage and cache) and their page settings, in one place. Part of the web module,
// whose plugin object owns the one WebProfiles (web_module.cc).
#pragma once

#include <QString>
#include <array>

#include "qt/storage_lock.h"
#include "qt/web_module.h"

class QWebEngineProfile;
class QWebEngineSettings;

namespace quorvane::qt {

class NotificationGate;

// The profile of each kind of view (WebViewKind says what each keeps), the chat profile's
// notifications, and the chat storage's lock while the chat profile keeps its storage on disk.
class WebProfiles {
 public:
  WebProfiles() = default;
  // Deletes nothing: Release comes first, while the application exists (the owner may go only
  // at the process's exit, when no engine object can be deleted any more).
  ~WebProfiles() = default;
  WebProfiles(const WebProfiles&) = delete;
  WebProfiles& operator=(const WebProfiles&) = delete;

  // The profile every view of `kind` shares, created on the first call (cheap to call early,
  // to have the engine's storage ready before the first view). Owned here until Release;
  // never null.
  QWebEngineProfile* Of(WebViewKind kind);

  // The folder where the profile of `kind` keeps what lasts between runs; empty for one that
  // keeps nothing.
  QString StorageFolder(WebViewKind kind);

  // The chat profile's notifications, made on the first call (for the first chat view, so
  // that the answers kept are read only then, as the chat view needs them) and owned here
  // until Release, which ends them with the profile; never null.
  NotificationGate* ChatNotifications();

  // Deletes the profiles, which writes what the chat profile keeps to disk, then the chat
  // profile's notifications, then gives the storage's lock back. REQUIRES: no page of theirs
  // is left. A later Of creates them anew.
  void Release();

 private:
  QWebEngineProfile* NewChatProfile();

  std::array<QWebEngineProfile*, 2> profiles_{};    // by WebViewKind
  NotificationGate* chat_notifications_ = nullptr;  // of profiles_'s chat profile, or null
  ChatStorageLock storage_lock_;
};

// The settings of every page, of either kind.
void ApplyPageSettings(QWebEngineSettings& settings);

}  // namespace quorvane::qt
