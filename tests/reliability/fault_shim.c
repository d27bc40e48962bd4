// SPDX-License-Identifier: MIT
// A tiny LD_PRELOAD library that makes chosen file calls fail, so that the real quorvane-db
// process meets a failing disk without any test hook in the program itself.
//
//   QUORVANE_FAULT       OP:ERROR, where OP is open, read, write or fsync and ERROR is an errno
//                        name (EACCES, ENOSPC, EIO, ...) or "short" (read only: every page read
//                        delivers half a page and then the end of the file)
//   QUORVANE_FAULT_PATH  only files whose path contains this text are affected (required, so
//                        that the dynamic loader, locale files and the like are left alone)
//
// For read, write and fsync the path is the one /proc/self/fd shows for the descriptor.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum Op { kNone, kOpen, kRead, kWrite, kSync };

static enum Op FaultOp(int* error, int* short_read) {
  const char* spec = getenv("QUORVANE_FAULT");
  *short_read = 0;
  *error = 0;
  if (spec == NULL) return kNone;
  const char* colon = strchr(spec, ':');
  if (colon == NULL) return kNone;
  const size_t n = (size_t)(colon - spec);
  enum Op op = kNone;
  if (n == 4 && strncmp(spec, "open", 4) == 0) op = kOpen;
  if (n == 4 && strncmp(spec, "read", 4) == 0) op = kRead;
  if (n == 5 && strncmp(spec, "write", 5) == 0) op = kWrite;
  if (n == 5 && strncmp(spec, "fsync", 5) == 0) op = kSync;
  const char* name = colon + 1;
  static const struct {
    const char* name;
    int value;
  } kErrors[] = {{"EACCES", EACCES}, {"ENOSPC", ENOSPC}, {"EIO", EIO},     {"EROFS", EROFS},
                 {"EPERM", EPERM},   {"EDQUOT", EDQUOT}, {"ENOENT", ENOENT}, {"EMFILE", EMFILE}};
  if (strcmp(name, "short") == 0) {
    *short_read = 1;
    return op == kRead ? op : kNone;
  }
  for (size_t i = 0; i < sizeof kErrors / sizeof kErrors[0]; ++i) {
    if (strcmp(name, kErrors[i].name) == 0) *error = kErrors[i].value;
  }
  return *error != 0 ? op : kNone;
}

static int PathMatches(const char* path) {
  const char* want = getenv("QUORVANE_FAULT_PATH");
  return want != NULL && *want != '\0' && path != NULL && strstr(path, want) != NULL;
}

static int FdMatches(int fd) {
  char link[64], target[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t n = readlink(link, target, sizeof target - 1);
  if (n < 0) return 0;
  target[n] = '\0';
  return PathMatches(target);
}

// Returns -1 with errno set when this call on `path` / `fd` is to fail.
static int Injected(enum Op op, const char* path, int fd, int* short_read) {
  int error = 0;
  if (FaultOp(&error, short_read) != op) return 0;
  if (!(path != NULL ? PathMatches(path) : FdMatches(fd))) return 0;
  if (*short_read) return 1;
  errno = error;
  return -1;
}

typedef void (*AnyFunction)(void);

// dlsym gives an object pointer that POSIX lets hold a function's address; copied, not cast,
// since ISO C has no conversion between the two kinds of pointer.
static AnyFunction Next(const char* name) {
  void* symbol = dlsym(RTLD_NEXT, name);
  AnyFunction next;
  memcpy(&next, &symbol, sizeof next);
  return next;
}

static int OpenCommon(const char* fn, int dirfd, const char* path, int flags, mode_t mode) {
  int short_read;
  if (Injected(kOpen, path, -1, &short_read) < 0) return -1;
  if (dirfd == -1) {
    int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))Next(fn);
    return real(path, flags, mode);
  }
  int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))Next(fn);
  return real(dirfd, path, flags, mode);
}

static mode_t ModeArg(int flags, va_list ap) {
  // O_TMPFILE includes O_DIRECTORY, so it is tested whole: a plain O_DIRECTORY has no mode.
  const int needs_mode = (flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE;
  return needs_mode ? (mode_t)va_arg(ap, int) : 0;
}

int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("open", -1, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("open64", -1, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("openat", dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const mode_t mode = ModeArg(flags, ap);
  va_end(ap);
  return OpenCommon("openat64", dirfd, path, flags, mode);
}

static ssize_t ReadCommon(const char* fn, int fd, void* buf, size_t count, off_t offset) {
  int short_read;
  const int injected = Injected(kRead, NULL, fd, &short_read);
  if (injected < 0) return -1;
  ssize_t (*real)(int, void*, size_t, off_t) = (ssize_t(*)(int, void*, size_t, off_t))Next(fn);
  // A short read: the first half of a page, then (for the rest of that page) the end of file.
  if (injected > 0 && count > 1) {
    if (offset % 4096 != 0) return 0;
    count /= 2;
  }
  return real(fd, buf, count, offset);
}

ssize_t pread(int fd, void* buf, size_t count, off_t offset) {
  return ReadCommon("pread", fd, buf, count, offset);
}
ssize_t pread64(int fd, void* buf, size_t count, off_t offset) {
  return ReadCommon("pread64", fd, buf, count, offset);
}

static ssize_t WriteCommon(const char* fn, int fd, const void* buf, size_t count, off_t offset) {
  int short_read;
  if (Injected(kWrite, NULL, fd, &short_read) < 0) return -1;
  ssize_t (*real)(int, const void*, size_t, off_t) =
      (ssize_t(*)(int, const void*, size_t, off_t))Next(fn);
  return real(fd, buf, count, offset);
}

ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  return WriteCommon("pwrite", fd, buf, count, offset);
}
ssize_t pwrite64(int fd, const void* buf, size_t count, off_t offset) {
  return WriteCommon("pwrite64", fd, buf, count, offset);
}

int fsync(int fd) {
  int short_read;
  if (Injected(kSync, NULL, fd, &short_read) < 0) return -1;
  int (*real)(int) = (int (*)(int))Next("fsync");
  return real(fd);
}

int fdatasync(int fd) {
  int short_read;
  if (Injected(kSync, NULL, fd, &short_read) < 0) return -1;
  int (*real)(int) = (int (*)(int))Next("fdatasync");
  return real(fd);
}
