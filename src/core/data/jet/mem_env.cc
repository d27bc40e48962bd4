// In-memory Env: see mem_env.h.
#include "core/data/jet/mem_env.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace quorvane::jet {

// Keeps files as byte vectors in a map by path and lets a caller make chosen operations fail. The
// environment and its open handles share one State, so a handle still works after the MemEnv is
// gone. Each handle also shares its file's vector: writes show at once in other handles on it, and
// a removed or replaced file lives on for those that hold it. One mutex guards the map, the bytes
// and the failure counters. It is not recursive, so code that holds it must not call a method that
// locks it.
struct MemEnv::State {
  std::mutex mu;
  std::map<std::string, std::shared_ptr<std::vector<uint8_t>>> files;
  // The next `skip` calls pass, then `count` calls fail; a count of 0 means no failure is pending.
  struct Failure {
    int skip = 0;
    int count = 0;
  };
  std::map<Op, Failure> failures;
  std::map<Op, int> calls;
  // The largest end offset to which a write may grow a file, applied to each file by itself; 0
  // means no limit.
  uint64_t space_limit = 0;

  // Counts a call of `op` and says whether it is to fail. REQUIRES: mu held.
  bool ShouldFail(Op op) {
    // Counted before the outcome is decided, so CallCount includes failed calls. With skip 1 and
    // count 2, call 1 passes, calls 2 and 3 fail and call 4 passes.
    ++calls[op];
    auto it = failures.find(op);
    if (it == failures.end() || it->second.count == 0) return false;
    if (it->second.skip > 0) {
      --it->second.skip;
      return false;
    }
    --it->second.count;
    return true;
  }
};

namespace {

Status Injected(const char* what, const std::string& path) {
  return Status::IOError(std::string(what) + " " + path + ": injected failure");
}

// An open handle. It refers to the bytes, not the path: `path_` only words the messages and does
// not follow a rename.
class MemFile : public File {
 public:
  MemFile(std::shared_ptr<MemEnv::State> state, std::shared_ptr<std::vector<uint8_t>> data,
          std::string path, bool writable)
      : state_(std::move(state)),
        data_(std::move(data)),
        path_(std::move(path)),
        writable_(writable) {}

  Status ReadAt(uint64_t offset, std::span<uint8_t> out, size_t* read) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    *read = 0;
    if (state_->ShouldFail(MemEnv::Op::kRead)) return Injected("cannot read", path_);
    // Reading at or past the end succeeds with *read 0. This check also keeps the subtraction
    // below from wrapping.
    if (offset >= data_->size()) return Status::Ok();
    // A read that crosses the end is short: 10 bytes asked at offset 95 of a 100-byte file give 5.
    size_t n = std::min<uint64_t>(out.size(), data_->size() - offset);
    std::copy_n(data_->begin() + static_cast<ptrdiff_t>(offset), n, out.begin());
    *read = n;
    return Status::Ok();
  }

  Status WriteAt(uint64_t offset, std::span<const uint8_t> data) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    // Tested before ShouldFail, so a write on a read-only handle is neither counted nor uses up a
    // pending failure.
    if (!writable_) return Status::IOError("cannot write " + path_ + ": Bad file descriptor");
    if (state_->ShouldFail(MemEnv::Op::kWrite)) return Injected("cannot write", path_);
    uint64_t end = offset + data.size();
    // Only growth can run out of space. With a limit of 4096 and a file of 8192 bytes, a write
    // ending at 6000 passes and one ending at 8193 fails, leaving the bytes as they were.
    if (state_->space_limit != 0 && end > state_->space_limit && end > data_->size()) {
      return Status::IOError("cannot write " + path_ + ": No space left on device");
    }
    // A write that starts beyond the end leaves zeros in the gap.
    if (end > data_->size()) data_->resize(end);
    std::copy(data.begin(), data.end(), data_->begin() + static_cast<ptrdiff_t>(offset));
    return Status::Ok();
  }

  Status Sync() override {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->ShouldFail(MemEnv::Op::kSync)) return Injected("cannot sync", path_);
    return Status::Ok();
  }

  Status Size(uint64_t* size) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->ShouldFail(MemEnv::Op::kSize)) return Injected("cannot stat", path_);
    *size = data_->size();
    return Status::Ok();
  }

  // Nothing else locks an in-memory file, so there is never anything to wait for.
  Status LockExclusive(std::chrono::milliseconds) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    if (state_->ShouldFail(MemEnv::Op::kLock)) return Injected("cannot lock", path_);
    return Status::Ok();
  }

  // Compares the vector's identity, not its contents: false once the path is removed, or replaced
  // by PutFile or Rename, even with equal bytes. Not counted, and cannot be made to fail.
  Status IsAt(const std::string& path, bool* same) override {
    std::lock_guard<std::mutex> lock(state_->mu);
    auto it = state_->files.find(path);
    *same = it != state_->files.end() && it->second == data_;
    return Status::Ok();
  }

 private:
  std::shared_ptr<MemEnv::State> state_;
  std::shared_ptr<std::vector<uint8_t>> data_;
  std::string path_;
  bool writable_;
};

}  // namespace

MemEnv::MemEnv() : state_(std::make_shared<State>()) {}
MemEnv::~MemEnv() = default;

void MemEnv::PutFile(const std::string& path, std::vector<uint8_t> bytes) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // A new vector rather than an assignment into the old one, so handles already open keep the
  // former bytes.
  state_->files[path] = std::make_shared<std::vector<uint8_t>>(std::move(bytes));
}

std::optional<std::vector<uint8_t>> MemEnv::GetFile(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  auto it = state_->files.find(path);
  if (it == state_->files.end()) return std::nullopt;
  return *it->second;
}

bool MemEnv::FileExists(const std::string& path) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  return state_->files.count(path) != 0;
}

// The lock ends on return, so the caller must not use the pointer while another thread uses the
// file. It stays valid while the path or an open handle holds this vector.
std::vector<uint8_t>* MemEnv::MutableFile(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mu);
  auto it = state_->files.find(path);
  return it == state_->files.end() ? nullptr : it->second.get();
}

void MemEnv::FailNext(Op op, int count, int skip) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // Replaces what was pending for `op`; the two settings do not add up. The struct takes skip
  // first, the reverse of the parameters.
  state_->failures[op] = State::Failure{skip, count};
}

void MemEnv::SetSpaceLimit(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(state_->mu);
  state_->space_limit = bytes;
}

int MemEnv::CallCount(Op op) const {
  std::lock_guard<std::mutex> lock(state_->mu);
  auto it = state_->calls.find(op);
  return it == state_->calls.end() ? 0 : it->second;
}

Status MemEnv::OpenForRead(const std::string& path, std::unique_ptr<File>* out) {
  std::lock_guard<std::mutex> lock(state_->mu);
  if (state_->ShouldFail(Op::kOpen)) return Injected("cannot open", path);
  auto it = state_->files.find(path);
  if (it == state_->files.end()) {
    return Status::IOError("cannot open " + path + ": No such file or directory");
  }
  *out = std::make_unique<MemFile>(state_, it->second, path, false);
  return Status::Ok();
}

Status MemEnv::OpenForWrite(const std::string& path, std::unique_ptr<File>* out) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // Shares Op::kOpen with OpenForRead, so both draw on the same count and pending failures.
  // Existing contents are kept.
  if (state_->ShouldFail(Op::kOpen)) return Injected("cannot open for writing", path);
  auto it = state_->files.find(path);
  if (it == state_->files.end()) {
    return Status::IOError("cannot open for writing " + path + ": No such file or directory");
  }
  *out = std::make_unique<MemFile>(state_, it->second, path, true);
  return Status::Ok();
}

Status MemEnv::CreateNew(const std::string& path, std::unique_ptr<File>* out) {
  std::lock_guard<std::mutex> lock(state_->mu);
  if (state_->ShouldFail(Op::kCreate)) return Injected("cannot create", path);
  if (state_->files.count(path) != 0) {
    return Status::IOError("cannot create " + path + ": File exists");
  }
  auto data = std::make_shared<std::vector<uint8_t>>();
  // The empty file is visible under its path at once, before any write or sync.
  state_->files[path] = data;
  *out = std::make_unique<MemFile>(state_, data, path, true);
  return Status::Ok();
}

Status MemEnv::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> lock(state_->mu);
  if (state_->ShouldFail(Op::kRename))
    return Injected(("cannot rename " + from + " to").c_str(), to);
  auto it = state_->files.find(from);
  if (it == state_->files.end()) {
    return Status::IOError("cannot rename " + from + " to " + to + ": No such file or directory");
  }
  // Holds the bytes across the erase, which drops the map's reference. Erasing before storing also
  // keeps the file when `from` and `to` are equal.
  auto data = it->second;
  state_->files.erase(it);
  state_->files[to] = data;
  return Status::Ok();
}

Status MemEnv::ResolveLink(const std::string& path, std::string* target) {
  *target = path;  // an in-memory file system has no links
  return Status::Ok();
}

Status MemEnv::Remove(const std::string& path) {
  std::lock_guard<std::mutex> lock(state_->mu);
  if (state_->ShouldFail(Op::kRemove)) return Injected("cannot remove", path);
  if (state_->files.erase(path) == 0) {
    return Status::IOError("cannot remove " + path + ": No such file or directory");
  }
  return Status::Ok();
}

Status MemEnv::SyncDirectory(const std::string& dir) {
  std::lock_guard<std::mutex> lock(state_->mu);
  // Only counts the call and injects failures; `dir` is not looked up, so any name succeeds.
  if (state_->ShouldFail(Op::kSyncDir)) return Injected("cannot sync directory", dir);
  return Status::Ok();
}

std::unique_ptr<MemEnv> NewMemEnv() { return std::make_unique<MemEnv>(); }

}  // namespace quorvane::jet
