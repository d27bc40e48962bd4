// The engine's one seam to the operating system: opening, reading, writing, syncing, locking
// and renaming files. Env::Default() is POSIX; tests put a failing or in-memory Env in its place.
// Every error an Env or its File returns names the file it was about (and, for the POSIX Env,
// the call and the reason), so the engine does not name that file again.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "core/data/jet/status.h"

namespace quorvane::jet {

// The time a lock wait reads, and its pause between attempts. The POSIX Env's lock waits run on
// the real steady clock; a test gives NewPosixEnv a clock it moves itself, so that a bound of
// 30 s is tested against a real lock without waiting 30 s.
class WaitClock {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Duration = std::chrono::steady_clock::duration;
  virtual ~WaitClock() = default;
  virtual TimePoint Now() = 0;
  virtual void SleepFor(Duration pause) = 0;
  // std::chrono::steady_clock and std::this_thread::sleep_for; lives for the whole process.
  static WaitClock& Real();
};

class File {
 public:
  virtual ~File() = default;
  // Reads up to out.size() bytes at `offset`; *read is how many arrived (fewer only at the end
  // of the file).
  virtual Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) = 0;
  // Writes all of `data` at `offset`.
  virtual Status WriteAt(uint64_t offset, std::span<const uint8_t> data) = 0;
  virtual Status Sync() = 0;
  virtual Status Size(uint64_t* size) = 0;
  // Takes an exclusive advisory lock on the whole file; released when the File is destroyed.
  // A lock held through another open file (a read lock is enough) is waited for, at most
  // `wait`: our own writers hold theirs for microseconds, another program may hold one for
  // ever. Busy, naming the file, when the wait runs out.
  virtual Status LockExclusive(std::chrono::milliseconds wait) = 0;
  // Sets *same to whether `path` still names this open file, and not another one renamed over
  // it (or nothing) since it was opened.
  virtual Status IsAt(const std::string& path, bool* same) = 0;
};

class Env {
 public:
  virtual ~Env() = default;
  // The POSIX environment; lives for the whole process. Its lock waits use WaitClock::Real().
  static Env& Default();

  virtual Status OpenForRead(const std::string& path, std::unique_ptr<File>* out) = 0;
  virtual Status OpenForWrite(const std::string& path, std::unique_ptr<File>* out) = 0;
  // Creates a new, empty file that does not exist yet (O_EXCL), for writing.
  virtual Status CreateNew(const std::string& path, std::unique_ptr<File>* out) = 0;
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Follows the symbolic links that `path` names in its last component, chains of links too,
  // and sets *target to the path they end at, which need not exist yet (a dangling link gives
  // the path it points to); `path` itself when it is no link. IOError on a loop of links.
  virtual Status ResolveLink(const std::string& path, std::string* target) = 0;
  virtual Status Remove(const std::string& path) = 0;
  // Makes a rename inside `dir` durable.
  virtual Status SyncDirectory(const std::string& dir) = 0;
};

// A POSIX environment as Env::Default(), whose files' lock waits read and pause on `clock`
// (which must outlive it and its files).
std::unique_ptr<Env> NewPosixEnv(WaitClock& clock);

}  // namespace quorvane::jet
