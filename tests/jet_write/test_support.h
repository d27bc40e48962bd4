// Helpers for the write tests: temporary folders, running the independent readers (the
// jet-oracle and mdbtools) as processes, and whole-file bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace quorvane::jet::testing {

// A fresh folder under $TMPDIR (or /tmp), removed with everything in it on destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct CommandResult {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs argv[0] with the arguments (no shell interpretation) and collects its output.
CommandResult Run(const std::vector<std::string>& argv);

// Where the jet-oracle script is, or "" when it or node is missing.
std::string OraclePath();
bool HaveMdbTools();
// True when CI=true: a missing independent reader is then a failure, not a skip.
bool InCi();

// A tmpfs mounted at a fresh folder (as root), unmounted on destruction. ok() is false where
// mounting is not allowed; tests then skip.
class TmpfsMount {
 public:
  explicit TmpfsMount(size_t bytes);
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;
  bool ok() const { return mounted_; }
  const std::string& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return dir_.File(name); }
  bool RemountReadOnly();

 private:
  TempDir dir_;
  bool mounted_ = false;
};

// A lock on the whole of `path` as another program would hold it, through a file of its own:
// `command` F_SETLK (classic fcntl/lockf) or F_OFD_SETLK, `type` F_RDLCK or F_WRLCK. Released
// by Release() or on destruction. A classic lock also goes when this process closes any other
// descriptor of the file, as POSIX has it.
class HeldLock {
 public:
  HeldLock(const std::string& path, int command, short type);
  ~HeldLock() { Release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool ok() const { return held_; }
  void Release();

 private:
  int fd_ = -1;
  bool held_ = false;
};

// The names in `dir`, sorted.
std::vector<std::string> ListDir(const std::string& dir);

std::vector<uint8_t> ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace quorvane::jet::testing

// Skips the test with a visible message when `available` is false, or fails under CI=true.
#define REQUIRE_READER(available, what)                                              \
  do {                                                                               \
    if (!(available)) {                                                              \
      if (::quorvane::jet::testing::InCi()) FAIL() << (what) << " is not available"; \
      GTEST_SKIP() << (what) << " is not available; skipping";                       \
    }                                                                                \
  } while (0)
