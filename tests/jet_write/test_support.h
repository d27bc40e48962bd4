// Helpers for the write tests: where the independent readers (the jet-oracle and mdbtools)
// are, a tmpfs of their own and a lock held as another program would, beside what all tests
// share (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/ci.h"
#include "tests/support/fault_env.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"

namespace quorvane::jet::testing {

using ::quorvane::testing::FaultEnv;
using ::quorvane::testing::InCi;
using ::quorvane::testing::ListDir;
using ::quorvane::testing::ReadBytes;
using ::quorvane::testing::RunProcess;
using ::quorvane::testing::TempDir;
using ::quorvane::testing::WriteBytes;

// Where the jet-oracle script is, or "" when it or node is missing.
std::string OraclePath();
bool HaveMdbTools();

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

}  // namespace quorvane::jet::testing

// Skips the test with a visible message when `available` is false, or fails under CI=true.
#define REQUIRE_READER(available, what)                                     \
  do {                                                                      \
    if (!(available)) QUORVANE_SKIP_OR_FAIL((what) << " is not available"); \
  } while (0)
