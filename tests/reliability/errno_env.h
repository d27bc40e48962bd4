// An Env over the real file system that fails chosen calls as the kernel would (EACCES,
// ENOSPC, EIO, short reads), and can run a step of the test right after the one write opens
// the file, to replace or cut the file between that open and the update.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/data/jet/env.h"

namespace quorvane::reliability {

class ErrnoEnv : public jet::Env {
 public:
  enum class Op { kNone, kOpen, kRead, kShortRead, kWrite, kSync };

  explicit ErrnoEnv(jet::Env& base = jet::Env::Default()) : base_(base) {}

  // Every later call of `op` fails with `error` (an errno value); kShortRead delivers half of
  // each read and reports the end of the file.
  void Fail(Op op, int error) {
    op_ = op;
    error_ = error;
  }
  Op op() const { return op_; }
  int error() const { return error_; }
  // Runs once, right after the next OpenForWrite succeeds.
  void AfterOpenForWrite(std::function<void()> step) { after_open_ = std::move(step); }

  // "cannot WHAT PATH: strerror", as the POSIX Env words it.
  jet::Status Error(const std::string& what, const std::string& path) const;

  jet::Status OpenForRead(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status OpenForWrite(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status CreateNew(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status Rename(const std::string& from, const std::string& to) override {
    return base_.Rename(from, to);
  }
  jet::Status ResolveLink(const std::string& path, std::string* target) override {
    return base_.ResolveLink(path, target);
  }
  jet::Status Remove(const std::string& path) override { return base_.Remove(path); }
  jet::Status SyncDirectory(const std::string& dir) override { return base_.SyncDirectory(dir); }

 private:
  jet::Status Wrap(const std::string& path, jet::Status opened, std::unique_ptr<jet::File>* out);

  jet::Env& base_;
  Op op_ = Op::kNone;
  int error_ = 0;
  std::function<void()> after_open_;
};

}  // namespace quorvane::reliability
