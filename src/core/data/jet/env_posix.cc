// Env::Default(): the POSIX file system, with pread/pwrite, fsync and open file description
// locks (which, unlike flock, also serialise two threads of one process, and which conflict
// with the classic fcntl/lockf locks that other programs take).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "core/data/jet/env.h"

namespace quorvane::jet {
namespace {

Status PosixError(const std::string& what, const std::string& path, int error) {
  return Status::IOError(what + " " + path + ": " + std::strerror(error));
}

class RealClock : public WaitClock {
 public:
  TimePoint Now() override { return std::chrono::steady_clock::now(); }
  void SleepFor(Duration pause) override { std::this_thread::sleep_for(pause); }
};

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path, WaitClock& clock)
      : fd_(fd), path_(std::move(path)), clock_(clock) {}
  ~PosixFile() override { ::close(fd_); }  // also releases an OFD lock

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n =
          ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        *read = done;
        return PosixError("cannot read", path_, errno);
      }
      if (n == 0) break;
      done += static_cast<size_t>(n);
    }
    *read = done;
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n =
          ::pwrite(fd_, data.data() + done, data.size() - done, static_cast<off_t>(offset + done));
      if (n < 0) {
        if (errno == EINTR) continue;
        return PosixError("cannot write", path_, errno);
      }
      done += static_cast<size_t>(n);
    }
    return Status::Ok();
  }

  Status Sync() override {
    if (::fsync(fd_) != 0) return PosixError("cannot sync", path_, errno);
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    struct stat st;
    if (::fstat(fd_, &st) != 0) return PosixError("cannot stat", path_, errno);
    *size = static_cast<uint64_t>(st.st_size);
    return Status::Ok();
  }

  Status LockExclusive(std::chrono::milliseconds wait) override {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    // Polled rather than blocking: a blocking wait cannot be bounded without a signal. The
    // first pauses are short, as our own writers release within microseconds.
    const WaitClock::TimePoint deadline = clock_.Now() + wait;
    std::chrono::milliseconds pause{1};
    for (;;) {
      struct flock attempt = lock;
      if (::fcntl(fd_, F_OFD_SETLK, &attempt) == 0) return Status::Ok();
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EACCES) return PosixError("cannot lock", path_, errno);
      const WaitClock::TimePoint now = clock_.Now();
      if (now >= deadline) return Busy(lock, wait);
      clock_.SleepFor(std::min<WaitClock::Duration>(pause, deadline - now));
      pause = std::min(pause * 2, std::chrono::milliseconds{50});
    }
  }

  Status IsAt(const std::string& path, bool* same) override {
    struct stat mine, named;
    if (::fstat(fd_, &mine) != 0) return PosixError("cannot stat", path_, errno);
    if (::stat(path.c_str(), &named) != 0) {
      if (errno != ENOENT) return PosixError("cannot stat", path, errno);
      *same = false;
      return Status::Ok();
    }
    *same = mine.st_dev == named.st_dev && mine.st_ino == named.st_ino;
    return Status::Ok();
  }

 private:
  // The failure after a lock wait ran out, with the holder's process when the kernel names it
  // (it does for classic POSIX locks, not for open file description locks).
  Status Busy(struct flock lock, std::chrono::milliseconds waited) {
    std::string holder;
    if (::fcntl(fd_, F_OFD_GETLK, &lock) == 0 && lock.l_type != F_UNLCK && lock.l_pid > 0) {
      holder = " (process " + std::to_string(lock.l_pid) + ")";
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", static_cast<double>(waited.count()) / 1000.0);
    return Status::Busy("another program holds a lock on " + path_ + holder +
                        "; it was not released within " + seconds + " s");
  }

  int fd_;
  std::string path_;
  WaitClock& clock_;
};

Status OpenFile(const std::string& path, int flags, mode_t mode, const char* what, WaitClock& clock,
                std::unique_ptr<File>* out) {
  int fd;
  do {
    // Without O_NONBLOCK a FIFO in place of the database would block here for ever; the
    // regular-file check below then refuses it.
    fd = ::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return PosixError(what, path, errno);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return PosixError(what, path, error);
  }
  if (S_ISDIR(st.st_mode)) {
    ::close(fd);
    return Status::IOError(std::string(what) + " " + path + ": is a directory");
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return Status::IOError(std::string(what) + " " + path + ": not a regular file");
  }
  // Regular files ignore O_NONBLOCK, but leave no surprise for later calls.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *out = std::make_unique<PosixFile>(fd, path, clock);
  return Status::Ok();
}

class PosixEnv : public Env {
 public:
  explicit PosixEnv(WaitClock& clock) : clock_(clock) {}

  // As the kernel's own limit on links followed in one lookup.
  static constexpr int kMaxLinkHops = 40;

  Status OpenForRead(const std::string& path, std::unique_ptr<File>* out) override {
    return OpenFile(path, O_RDONLY, 0, "cannot open", clock_, out);
  }
  Status OpenForWrite(const std::string& path, std::unique_ptr<File>* out) override {
    return OpenFile(path, O_RDWR, 0, "cannot open for writing", clock_, out);
  }
  Status CreateNew(const std::string& path, std::unique_ptr<File>* out) override {
    return OpenFile(path, O_RDWR | O_CREAT | O_EXCL, 0644, "cannot create", clock_, out);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return PosixError("cannot rename " + from + " to", to, errno);
    }
    return Status::Ok();
  }
  Status ResolveLink(const std::string& path, std::string* target) override {
    std::string at = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
      struct stat st;
      if (::lstat(at.c_str(), &st) != 0) {
        if (errno != ENOENT) return PosixError("cannot look up", at, errno);
        *target = at;  // nothing there yet: the file to create
        return Status::Ok();
      }
      if (!S_ISLNK(st.st_mode)) {
        *target = at;
        return Status::Ok();
      }
      char link[PATH_MAX];
      const ssize_t n = ::readlink(at.c_str(), link, sizeof link);
      if (n < 0) return PosixError("cannot read the link", at, errno);
      if (static_cast<size_t>(n) >= sizeof link) {
        return Status::IOError("cannot read the link " + at + ": " + std::strerror(ENAMETOOLONG));
      }
      const std::string points_to(link, static_cast<size_t>(n));
      // A relative link is relative to the folder that holds the link.
      at = points_to.starts_with('/') ? points_to
                                      : at.substr(0, at.find_last_of('/') + 1) + points_to;
    }
    return Status::IOError("cannot follow the link " + path + ": " + std::strerror(ELOOP));
  }
  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) return PosixError("cannot remove", path, errno);
    return Status::Ok();
  }
  Status SyncDirectory(const std::string& dir) override {
    int fd;
    do {
      fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return PosixError("cannot open directory", dir, errno);
    int rc = ::fsync(fd);
    int error = errno;
    ::close(fd);
    if (rc != 0) return PosixError("cannot sync directory", dir, error);
    return Status::Ok();
  }

 private:
  WaitClock& clock_;
};

}  // namespace

WaitClock& WaitClock::Real() {
  static RealClock* clock = new RealClock;  // never destroyed, as Env::Default()
  return *clock;
}

Env& Env::Default() {
  static PosixEnv* env = new PosixEnv(WaitClock::Real());  // never destroyed: usable during
                                                           // static destruction
  return *env;
}

std::unique_ptr<Env> NewPosixEnv(WaitClock& clock) { return std::make_unique<PosixEnv>(clock); }

}  // namespace quorvane::jet
