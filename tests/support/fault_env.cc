/*
 * Wraps each file the base Env opens, so that its reads, writes, syncs and locks consult the fault
 * table in FaultEnv before reaching the real file. Create, rename and directory sync check the
 * same table at the Env itself. The wrapper keeps a plain pointer to its FaultEnv, which must
 * outlive it; in return, a fault set after an open also hits files already open.
 */
#include "tests/support/fault_env.h"

#include <cstring>

namespace quorvane::testing {

class FaultFile : public jet::File {
 public:
  using Op = FaultEnv::Op;
  FaultFile(std::unique_ptr<jet::File> base, FaultEnv* env, std::string path)
      : base_(std::move(base)), env_(env), path_(std::move(path)) {}

  jet::Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    if (env_->failing(Op::kRead)) return env_->Error(Op::kRead, "cannot read", path_);
    // Half is rounded down: a request for 5 bytes asks the base for 2. A one-byte request passes
    // whole, since its half would be an empty read.
    if (env_->failing(Op::kShortRead) && out.size() > 1) {
      return base_->ReadAt(offset, out.first(out.size() / 2), read);
    }
    return base_->ReadAt(offset, out, read);
  }
  jet::Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    // The step runs before the fault check, so a fault it sets for this same operation already
    // applies to this call.
    env_->RunBefore(Op::kWrite);
    if (env_->failing(Op::kWrite)) return env_->Error(Op::kWrite, "cannot write", path_);
    // Counted before the base call, so a write that the base itself refuses still counts, while an
    // injected failure does not.
    ++env_->writes_;
    return base_->WriteAt(offset, data);
  }
  jet::Status Sync() override {
    env_->RunBefore(Op::kSync);
    if (env_->failing(Op::kSync)) return env_->Error(Op::kSync, "cannot sync", path_);
    return base_->Sync();
  }
  jet::Status Size(uint64_t* size) override { return base_->Size(size); }
  jet::Status LockExclusive(std::chrono::milliseconds wait) override {
    env_->RunBefore(Op::kLock);
    if (env_->failing(Op::kLock)) return env_->Error(Op::kLock, "cannot lock", path_);
    return base_->LockExclusive(wait);
  }
  jet::Status IsAt(const std::string& path, bool* same) override { return base_->IsAt(path, same); }

 private:
  std::unique_ptr<jet::File> base_;
  FaultEnv* env_;
  std::string path_;
};

void FaultEnv::Fail(Op op, std::string message) { faults_[op] = {std::move(message), 0}; }

void FaultEnv::FailWithErrno(Op op, int error) { faults_[op] = {"", error}; }

bool FaultEnv::failing(Op op) const {
  if (faults_.count(op) != 0) return true;
  const bool is_open = op == Op::kOpenForRead || op == Op::kOpenForWrite || op == Op::kCreate;
  return is_open && faults_.count(Op::kOpen) != 0;
}

jet::Status FaultEnv::Error(Op op, const std::string& what, const std::string& path) const {
  // A fault set for the specific operation wins over kOpen: with both kCreate and kOpen set,
  // CreateNew reports the message of kCreate.
  auto it = faults_.find(op);
  if (it == faults_.end()) it = faults_.find(Op::kOpen);  // an open failing as every open
  if (it == faults_.end()) return jet::Status::IOError(what + " " + path);
  if (it->second.message.empty()) {
    return jet::Status::IOError(what + " " + path + ": " + std::strerror(it->second.error));
  }
  return jet::Status::IOError(what + " " + path + ": " + it->second.message);
}

void FaultEnv::RunBefore(Op op) {
  auto it = before_.find(op);
  if (it == before_.end()) return;
  // Taken out of the map before it runs, so the step may use files of this Env, or register a new
  // step for the same operation, without running itself again.
  std::function<void()> step = std::move(it->second);
  before_.erase(it);
  step();
}

jet::Status FaultEnv::Wrap(const std::string& path, jet::Status opened,
                           std::unique_ptr<jet::File>* out) {
  if (!opened.ok()) return opened;
  *out = std::make_unique<FaultFile>(std::move(*out), this, path);
  return jet::Status::Ok();
}

jet::Status FaultEnv::OpenForRead(const std::string& path, std::unique_ptr<jet::File>* out) {
  if (failing(Op::kOpenForRead)) return Error(Op::kOpenForRead, "cannot open", path);
  // The base open runs while the arguments are evaluated, so Wrap finds the real file already in
  // `out`.
  return Wrap(path, base_.OpenForRead(path, out), out);
}

jet::Status FaultEnv::OpenForWrite(const std::string& path, std::unique_ptr<jet::File>* out) {
  if (failing(Op::kOpenForWrite)) {
    return Error(Op::kOpenForWrite, "cannot open for writing", path);
  }
  jet::Status s = Wrap(path, base_.OpenForWrite(path, out), out);
  if (s.ok() && after_open_) {
    std::function<void()> step = std::move(after_open_);
    // A moved-from std::function has an unspecified state, so it is cleared explicitly; an
    // OpenForWrite inside the step then doesn't repeat it.
    after_open_ = nullptr;
    step();
  }
  return s;
}

jet::Status FaultEnv::CreateNew(const std::string& path, std::unique_ptr<jet::File>* out) {
  if (failing(Op::kCreate)) return Error(Op::kCreate, "cannot create", path);
  return Wrap(path, base_.CreateNew(path, out), out);
}

jet::Status FaultEnv::Rename(const std::string& from, const std::string& to) {
  // Error appends its path last, giving "cannot rename A to B: message".
  if (failing(Op::kRename)) return Error(Op::kRename, "cannot rename " + from + " to", to);
  return base_.Rename(from, to);
}

jet::Status FaultEnv::SyncDirectory(const std::string& dir) {
  if (failing(Op::kSyncDir)) return Error(Op::kSyncDir, "cannot sync directory", dir);
  return base_.SyncDirectory(dir);
}

}  // namespace quorvane::testing
