// Env::Default(): the POSIX file system, with pread/pwrite, fsync and open file description
// locks (which, unlike flock, also serialise two threads of one process).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/data/jet/env.h"

namespace quorvane::jet {
namespace {

Status PosixError(const std::string& what, const std::string& path, int error) {
  return Status::IOError(what + " " + path + ": " + std::strerror(error));
}

class PosixFile : public File {
 public:
  PosixFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~PosixFile() override { ::close(fd_); }  // also releases an OFD lock

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    size_t done = 0;
    while (done < out.size()) {
      ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                          static_cast<off_t>(offset + done));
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
      ssize_t n = ::pwrite(fd_, data.data() + done, data.size() - done,
                           static_cast<off_t>(offset + done));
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

  Status LockExclusive() override {
    struct flock lock;
    std::memset(&lock, 0, sizeof lock);
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = 0;
    lock.l_len = 0;  // the whole file
    while (::fcntl(fd_, F_OFD_SETLKW, &lock) != 0) {
      if (errno == EINTR) continue;
      return PosixError("cannot lock", path_, errno);
    }
    return Status::Ok();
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
  int fd_;
  std::string path_;
};

Status OpenFile(const std::string& path, int flags, mode_t mode, const char* what,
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
  *out = std::make_unique<PosixFile>(fd, path);
  return Status::Ok();
}

class PosixEnv : public Env {
 public:
  Status OpenForRead(const std::string& path, std::unique_ptr<File>* out) override {
    return OpenFile(path, O_RDONLY, 0, "cannot open", out);
  }
  Status OpenForWrite(const std::string& path, std::unique_ptr<File>* out) override {
    return OpenFile(path, O_RDWR, 0, "cannot open for writing", out);
  }
  Status CreateNew(const std::string& path, std::unique_ptr<File>* out) override {
    return OpenFile(path, O_RDWR | O_CREAT | O_EXCL, 0644, "cannot create", out);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return PosixError("cannot rename " + from + " to", to, errno);
    }
    return Status::Ok();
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
};

}  // namespace

Env& Env::Default() {
  static PosixEnv* env = new PosixEnv;  // never destroyed: usable during static destruction
  return *env;
}

}  // namespace quorvane::jet
