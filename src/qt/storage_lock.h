// One copy of the program at a time keeps the chat view's storage: the web engine's own store
// (local storage above all) serves only the first process that opens it, and a second copy's
// writes would be lost in silence. Part of the web module.
#pragma once

#include <QString>
#include <memory>

class QLockFile;

namespace quorvane::qt {

// The lock of the chat view's storage, held by its profiles' owner (web_profiles.h).
class ChatStorageLock {
 public:
  ChatStorageLock();
  // Gives the lock back, if held.
  ~ChatStorageLock();
  ChatStorageLock(const ChatStorageLock&) = delete;
  ChatStorageLock& operator=(const ChatStorageLock&) = delete;

  // Takes the lock file in `folder` (made if need be) for this process, or says once on
  // stderr why not: another running copy holds it (a lock left by a copy that is gone is
  // taken over), or the folder cannot be written. False then: the caller keeps the chat
  // storage of this run in memory only. True at once while the lock is held.
  bool Take(const QString& folder);

  // Gives the lock back, once the storage has been written. Harmless when none is held.
  void Release();

 private:
  std::unique_ptr<QLockFile> held_;
};

}  // namespace quorvane::qt
