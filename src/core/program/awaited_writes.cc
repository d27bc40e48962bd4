/*
 * Lets a write that waits for a file lock be abandoned when the window is closed meanwhile.
 * AwaitingDatabase::WriteBoolean runs the write through Program::Await and lends the close flag to
 * ClosableEnv for its duration. A file from OpenForWrite looks at that flag through the env once
 * its lock is granted, and answers Busy if it is set. The other file and env calls pass straight
 * through.
 */
#include "core/program/awaited_writes.h"

#include <utility>

namespace quorvane {
namespace {

class ClosableFile : public jet::File {
 public:
  ClosableFile(std::unique_ptr<jet::File> base, const ClosableEnv& env, std::string path)
      : base_(std::move(base)), env_(env), path_(std::move(path)) {}

  jet::Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    return base_->ReadAt(offset, out, read);
  }
  jet::Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    return base_->WriteAt(offset, data);
  }
  jet::Status Sync() override { return base_->Sync(); }
  jet::Status Size(uint64_t* size) override { return base_->Size(size); }
  jet::Status LockExclusive(std::chrono::milliseconds wait) override {
    // The flag is read after the wait because the close can come during it. A lock that fails
    // keeps its own status.
    jet::Status s = base_->LockExclusive(wait);
    // The lock is released with the file, which the refused write closes.
    if (s.ok() && env_.closed()) {
      return jet::Status::Busy("the window was closed while the write waited for the lock on " +
                               path_);
    }
    return s;
  }
  jet::Status IsAt(const std::string& path, bool* same) override { return base_->IsAt(path, same); }

 private:
  std::unique_ptr<jet::File> base_;
  // Held by reference, so the env must outlive the files it opens for writing; the flag is looked
  // up at lock time, not fixed at opening.
  const ClosableEnv& env_;
  std::string path_;
};

}  // namespace

jet::Status ClosableEnv::OpenForRead(const std::string& path, std::unique_ptr<jet::File>* out) {
  return base_.OpenForRead(path, out);
}

jet::Status ClosableEnv::OpenForWrite(const std::string& path, std::unique_ptr<jet::File>* out) {
  std::unique_ptr<jet::File> file;
  jet::Status s = base_.OpenForWrite(path, &file);
  // On failure *out is left untouched and the base's status goes back as it is.
  if (s.ok()) *out = std::make_unique<ClosableFile>(std::move(file), *this, path);
  return s;
}

jet::Status ClosableEnv::CreateNew(const std::string& path, std::unique_ptr<jet::File>* out) {
  return base_.CreateNew(path, out);
}
jet::Status ClosableEnv::Rename(const std::string& from, const std::string& to) {
  return base_.Rename(from, to);
}
jet::Status ClosableEnv::ResolveLink(const std::string& path, std::string* target) {
  return base_.ResolveLink(path, target);
}
jet::Status ClosableEnv::Remove(const std::string& path) { return base_.Remove(path); }
jet::Status ClosableEnv::SyncDirectory(const std::string& dir) { return base_.SyncDirectory(dir); }

jet::Status AwaitingDatabase::WriteBoolean(jet::Table* snapshot, size_t row,
                                           std::string_view column, bool value) {
  jet::Status status;
  program_->Await([&](const std::atomic<bool>& closed) {
    // Without an env the write still runs through Await, but a close does not stop it.
    if (env_ != nullptr) env_->Watch(&closed);
    status = base_->WriteBoolean(snapshot, row, column, value);
    // From here closed() is false again, so a later lock is not refused on this write's flag.
    if (env_ != nullptr) env_->Watch(nullptr);
  });
  return status;
}

}  // namespace quorvane
