// An Env over a real one that fails chosen operations the way a full disk, a read-only file
// or a failing device would, so the error paths run against real files in a temp folder.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/data/jet/env.h"

namespace quorvane::jet::testing {

class FaultEnv : public Env {
 public:
  // kShortRead: reads succeed but deliver only half the bytes asked for, as at a truncated file.
  enum class Op {
    kOpenForWrite,
    kCreate,
    kWrite,
    kSync,
    kRename,
    kSyncDir,
    kLock,
    kRead,
    kShortRead
  };

  explicit FaultEnv(Env& base) : base_(base) {}

  // Operation `op` fails from now on with `message` (e.g. "No space left on device").
  void Fail(Op op, std::string message = "injected failure") {
    fail_[static_cast<int>(op)] = true;
    message_[static_cast<int>(op)] = std::move(message);
  }
  bool failing(Op op) const { return fail_[static_cast<int>(op)]; }
  // Names the file, as every Env's errors do.
  Status Error(Op op, const std::string& path) const {
    return Status::IOError(path + ": " + message_[static_cast<int>(op)]);
  }
  // Runs `step` once, just before the next `op` (kLock, kWrite or kSync) of a file this Env
  // opened: the moment another program would act in a race.
  void Before(Op op, std::function<void()> step) { before_[op] = std::move(step); }
  void RunBefore(Op op) {
    auto it = before_.find(op);
    if (it == before_.end()) return;
    std::function<void()> step = std::move(it->second);
    before_.erase(it);
    step();
  }
  int writes() const { return writes_; }
  void CountWrite() { ++writes_; }

  Status OpenForRead(const std::string& path, std::unique_ptr<File>* out) override;
  Status OpenForWrite(const std::string& path, std::unique_ptr<File>* out) override;
  Status CreateNew(const std::string& path, std::unique_ptr<File>* out) override;
  Status Rename(const std::string& from, const std::string& to) override {
    return failing(Op::kRename) ? Error(Op::kRename, from) : base_.Rename(from, to);
  }
  Status ResolveLink(const std::string& path, std::string* target) override {
    return base_.ResolveLink(path, target);
  }
  Status Remove(const std::string& path) override { return base_.Remove(path); }
  Status SyncDirectory(const std::string& dir) override {
    return failing(Op::kSyncDir) ? Error(Op::kSyncDir, dir) : base_.SyncDirectory(dir);
  }

 private:
  Env& base_;
  bool fail_[9] = {};
  std::string message_[9];
  std::map<Op, std::function<void()>> before_;
  std::atomic<int> writes_{0};
};

}  // namespace quorvane::jet::testing
