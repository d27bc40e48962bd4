/*
 * Lets one running copy at a time keep the chat view's storage, by means of a lock file in its
 * folder. Take makes the folder, then tries the lock once and stores it in held_ only on success.
 * Release or the destructor drops it, and Take may then be called again.
 */
#include "qt/storage_lock.h"

#include <QDir>
#include <QLockFile>
#include <cstdio>
#include <memory>
#include <utility>

namespace quorvane::qt {
namespace {

constexpr char kForThisRunOnly[] =
    "what this copy's chat view keeps (cookies, local storage) lasts for this run only";

}  // namespace

ChatStorageLock::ChatStorageLock() = default;

ChatStorageLock::~ChatStorageLock() = default;

bool ChatStorageLock::Take(const QString& folder) {
  if (held_ != nullptr) return true;
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "quorvane: cannot make the chat view's storage folder %s; %s\n",
                 qPrintable(folder), kForThisRunOnly);
    return false;
  }
  auto lock = std::make_unique<QLockFile>(folder + QStringLiteral("/quorvane.lock"));
  // Only a lock whose process is gone is stale, however long a copy has been running.
  lock->setStaleLockTime(0);
  // Zero means no waiting: a folder in use is reported at once instead of holding up the caller.
  if (lock->tryLock(0)) {
    held_ = std::move(lock);
    return true;
  }
  if (lock->error() == QLockFile::LockFailedError) {
    qint64 pid = 0;
    QString host, application;
    // The holder's details may be unreadable; the message then leaves out the process number.
    const bool known = lock->getLockInfo(&pid, &host, &application);
    std::fprintf(stderr,
                 "quorvane: the chat view's storage in %s is in use by another running copy of "
                 "Quorvane%s; %s\n",
                 qPrintable(folder),
                 known ? qPrintable(QStringLiteral(" (process %1)").arg(pid)) : "",
                 kForThisRunOnly);
  } else {
    std::fprintf(
        stderr, "quorvane: cannot lock the chat view's storage in %s%s; %s\n", qPrintable(folder),
        lock->error() == QLockFile::PermissionError ? " (no permission to write there)" : "",
        kForThisRunOnly);
  }
  return false;
}

void ChatStorageLock::Release() { held_.reset(); }

}  // namespace quorvane::qt
