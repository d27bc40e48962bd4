/*
 * Wraps another Env and its files so that one chosen kind of call fails. Each open goes to the
 * base Env first, and Wrap then puts an ErrnoFile around the file it returned. That file asks the
 * Env for the current fault on each read, write and sync, so a Fail call also affects files
 * already open.
 */
#include "tests/reliability/errno_env.h"

#include <cstring>

namespace quorvane::reliability {
namespace {

class ErrnoFile : public jet::File {
 public:
  ErrnoFile(std::unique_ptr<jet::File> base, const ErrnoEnv& env, std::string path)
      : base_(std::move(base)), env_(env), path_(std::move(path)) {}

  jet::Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    if (env_.op() == ErrnoEnv::Op::kRead) return env_.Error("cannot read", path_);
    // With a 4096-byte buffer the base fills at most the first 2048. A one-byte read passes whole,
    // since half of it would be empty.
    if (env_.op() == ErrnoEnv::Op::kShortRead && out.size() > 1) {
      return base_->ReadAt(offset, out.first(out.size() / 2), read);
    }
    return base_->ReadAt(offset, out, read);
  }
  jet::Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    // Returns before the base is called, so a failed write changes no bytes.
    if (env_.op() == ErrnoEnv::Op::kWrite) return env_.Error("cannot write", path_);
    return base_->WriteAt(offset, data);
  }
  jet::Status Sync() override {
    if (env_.op() == ErrnoEnv::Op::kSync) return env_.Error("cannot sync", path_);
    return base_->Sync();
  }
  jet::Status Size(uint64_t* size) override { return base_->Size(size); }
  jet::Status LockExclusive(std::chrono::milliseconds wait) override {
    return base_->LockExclusive(wait);
  }
  jet::Status IsAt(const std::string& path, bool* same) override {
    return base_->IsAt(path, same);
  }

 private:
  std::unique_ptr<jet::File> base_;
  // A reference, so the ErrnoEnv must outlive the files it opened.
  const ErrnoEnv& env_;
  std::string path_;
};

}  // namespace

jet::Status ErrnoEnv::Error(const std::string& what, const std::string& path) const {
  return jet::Status::IOError(what + " " + path + ": " + std::strerror(error_));
}

// The base open runs while the arguments are evaluated, so *out already holds the base file here
// if `opened` is ok.
jet::Status ErrnoEnv::Wrap(const std::string& path, jet::Status opened,
                           std::unique_ptr<jet::File>* out) {
  if (!opened.ok()) return opened;
  *out = std::make_unique<ErrnoFile>(std::move(*out), *this, path);
  return jet::Status::Ok();
}

jet::Status ErrnoEnv::OpenForRead(const std::string& path, std::unique_ptr<jet::File>* out) {
  if (op_ == Op::kOpen) return Error("cannot open", path);
  return Wrap(path, base_.OpenForRead(path, out), out);
}

jet::Status ErrnoEnv::OpenForWrite(const std::string& path, std::unique_ptr<jet::File>* out) {
  if (op_ == Op::kOpen) return Error("cannot open for writing", path);
  jet::Status s = Wrap(path, base_.OpenForWrite(path, out), out);
  if (s.ok() && after_open_) {
    // Moved out and cleared before it runs, so a step that opens for writing through this Env
    // doesn't trigger itself again.
    std::function<void()> step = std::move(after_open_);
    after_open_ = nullptr;
    step();
  }
  return s;
}

jet::Status ErrnoEnv::CreateNew(const std::string& path, std::unique_ptr<jet::File>* out) {
  if (op_ == Op::kOpen) return Error("cannot create", path);
  return Wrap(path, base_.CreateNew(path, out), out);
}

}  // namespace quorvane::reliability
