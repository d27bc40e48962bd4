/*
 * Wraps each file that the base Env opens in a File that asks the owning FaultEnv, at the moment
 * of each read, write, sync or lock, whether to fail. A fault set after the file was opened
 * therefore still takes effect. Calls that are not made to fail go to the real file, and size and
 * identity queries always do. The wrapper keeps a plain pointer to its FaultEnv, so the FaultEnv
 * must outlive the files it hands out.
 */
#include "fault_env.h"

namespace quorvane::jet::testing {
namespace {

class FaultFile : public File {
 public:
  FaultFile(std::unique_ptr<File> base, FaultEnv* env, std::string path)
      : base_(std::move(base)), env_(env), path_(std::move(path)) {}
  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    using Op = FaultEnv::Op;
    if (env_->failing(Op::kRead)) return env_->Error(Op::kRead, path_);
    // A request for 4096 bytes reaches the base file as one for 2048, and the status and count
    // come from there.
    if (env_->failing(Op::kShortRead))
      return base_->ReadAt(offset, out.first(out.size() / 2), read);
    return base_->ReadAt(offset, out, read);
  }
  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    using Op = FaultEnv::Op;
    // The step runs before the fault is looked up, so a step that calls Fail() affects this very
    // write. Only writes handed to the base file are counted; an injected failure leaves writes()
    // unchanged.
    env_->RunBefore(Op::kWrite);
    if (env_->failing(Op::kWrite)) return env_->Error(Op::kWrite, path_);
    env_->CountWrite();
    return base_->WriteAt(offset, data);
  }
  Status Sync() override {
    using Op = FaultEnv::Op;
    env_->RunBefore(Op::kSync);
    return env_->failing(Op::kSync) ? env_->Error(Op::kSync, path_) : base_->Sync();
  }
  Status Size(uint64_t* size) override { return base_->Size(size); }
  Status LockExclusive(std::chrono::milliseconds wait) override {
    using Op = FaultEnv::Op;
    env_->RunBefore(Op::kLock);
    return env_->failing(Op::kLock) ? env_->Error(Op::kLock, path_) : base_->LockExclusive(wait);
  }
  Status IsAt(const std::string& path, bool* same) override { return base_->IsAt(path, same); }

 private:
  std::unique_ptr<File> base_;
  FaultEnv* env_;
  std::string path_;
};

}  // namespace

Status FaultEnv::OpenForRead(const std::string& path, std::unique_ptr<File>* out) {
  std::unique_ptr<File> file;
  Status s = base_.OpenForRead(path, &file);
  if (s.ok()) *out = std::make_unique<FaultFile>(std::move(file), this, path);
  return s;
}

Status FaultEnv::OpenForWrite(const std::string& path, std::unique_ptr<File>* out) {
  // Fails before the base Env is touched, so the file on disk is not even opened.
  if (failing(Op::kOpenForWrite)) return Error(Op::kOpenForWrite, path);
  std::unique_ptr<File> file;
  Status s = base_.OpenForWrite(path, &file);
  if (s.ok()) *out = std::make_unique<FaultFile>(std::move(file), this, path);
  return s;
}

Status FaultEnv::CreateNew(const std::string& path, std::unique_ptr<File>* out) {
  if (failing(Op::kCreate)) return Error(Op::kCreate, path);
  std::unique_ptr<File> file;
  Status s = base_.CreateNew(path, &file);
  if (s.ok()) *out = std::make_unique<FaultFile>(std::move(file), this, path);
  return s;
}

}  // namespace quorvane::jet::testing
