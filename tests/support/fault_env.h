// An Env over a real one (the file system by default) that fails chosen calls the way a full
// disk, a read-only file or a failing device would, so the error paths run against real files
// in a temporary folder; and runs a step of the test at the moment another program would act
// in a race.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/data/jet/env.h"

namespace quorvane::testing {

class FaultEnv : public jet::Env {
 public:
  // kOpen: every open (for reading, for writing, a new file). kShortRead: reads succeed but
  // deliver only half the bytes asked for, as at a file that ends early.
  enum class Op {
    kOpen,
    kOpenForRead,
    kOpenForWrite,
    kCreate,
    kRead,
    kShortRead,
    kWrite,
    kSync,
    kLock,
    kRename,
    kSyncDir,
  };

  explicit FaultEnv(jet::Env& base = jet::Env::Default()) : base_(base) {}

  // Every later `op` fails with `message` (e.g. "No space left on device"), after the file, as
  // every Env's errors name it: "cannot read PATH: No space left on device".
  void Fail(Op op, std::string message = "injected failure");
  // Every later `op` fails with the system's words for `error` (an errno value), worded as the
  // file system's Env words it: "cannot write PATH: Input/output error".
  void FailWithErrno(Op op, int error);
  bool failing(Op op) const;

  // Runs `step` once, just before the next `op` (kLock, kWrite or kSync) of a file this Env
  // opened.
  void Before(Op op, std::function<void()> step) { before_[op] = std::move(step); }
  // Runs `step` once, right after the next OpenForWrite succeeds.
  void AfterOpenForWrite(std::function<void()> step) { after_open_ = std::move(step); }
  // The writes that reached the file underneath.
  int writes() const { return writes_; }

  jet::Status OpenForRead(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status OpenForWrite(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status CreateNew(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status Rename(const std::string& from, const std::string& to) override;
  jet::Status ResolveLink(const std::string& path, std::string* target) override {
    return base_.ResolveLink(path, target);
  }
  jet::Status Remove(const std::string& path) override { return base_.Remove(path); }
  jet::Status SyncDirectory(const std::string& dir) override;

 private:
  friend class FaultFile;
  struct Fault {
    std::string message;  // what follows the file; "" for the errno's wording
    int error = 0;
  };

  // The failure of `op` on `path`, worded by `what` ("cannot read").
  jet::Status Error(Op op, const std::string& what, const std::string& path) const;
  void RunBefore(Op op);
  jet::Status Wrap(const std::string& path, jet::Status opened, std::unique_ptr<jet::File>* out);

  jet::Env& base_;
  std::map<Op, Fault> faults_;
  std::map<Op, std::function<void()>> before_;
  std::function<void()> after_open_;
  std::atomic<int> writes_{0};
};

}  // namespace quorvane::testing
