/*
 * Finds outside programs on PATH, mounts a tmpfs and takes file locks for the tests; a lock or
 * mount that fails is only recorded in a flag, which the test reads through ok().
 */
#include "test_support.h"

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace quorvane::jet::testing {
namespace {

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "/usr/bin:/bin";
  size_t at = 0;
  while (at <= dirs.size()) {
    // For the last entry find gives npos, cut here to the length; at then becomes length + 1 and
    // the loop ends.
    const size_t end = std::min(dirs.find(':', at), dirs.size());
    if (::access((dirs.substr(at, end - at) + "/" + program).c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

}  // namespace

HeldLock::HeldLock(const std::string& path, int command, short type) {
  fd_ = ::open(path.c_str(), (type == F_WRLCK ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd_ < 0) return;
  struct flock lock = {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  held_ = ::fcntl(fd_, command, &lock) == 0;
}

void HeldLock::Release() {
  // Closing the descriptor drops the lock; fd_ = -1 makes a second call, as from the destructor,
  // do nothing.
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  held_ = false;
}

std::string OraclePath() {
  const std::string path = QUORVANE_JET_ORACLE;
  if (path.empty() || ::access(path.c_str(), R_OK) != 0 || !OnPath("node")) return "";
  return path;
}

bool HaveMdbTools() { return OnPath("mdb-json") && OnPath("mdb-tables") && OnPath("mdb-export"); }

TmpfsMount::TmpfsMount(size_t bytes) {
  const std::string options = "size=" + std::to_string(bytes);
  mounted_ = ::mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TmpfsMount::~TmpfsMount() {
  // dir_ is destroyed after this body, so the mount is detached even when a file still open makes
  // umount fail.
  if (mounted_ && ::umount(dir_.path().c_str()) != 0) ::umount2(dir_.path().c_str(), MNT_DETACH);
}

bool TmpfsMount::RemountReadOnly() {
  return ::mount(nullptr, dir_.path().c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

}  // namespace quorvane::jet::testing
