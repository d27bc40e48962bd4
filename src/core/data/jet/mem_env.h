// An in-memory Env for tests and the fuzzer: files are byte vectors keyed by path, and any
// operation can be made to fail on demand, as a full disk or a failing device would.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/data/jet/env.h"

namespace quorvane::jet {

class MemEnv : public Env {
 public:
  // Operations a test can make fail.
  enum class Op { kOpen, kRead, kWrite, kSync, kSize, kLock, kCreate, kRename, kRemove, kSyncDir };

  MemEnv();
  ~MemEnv() override;

  // Puts or replaces the file at `path`.
  void PutFile(const std::string& path, std::vector<uint8_t> bytes);
  // The bytes of the file at `path`, or nullopt if there is none.
  std::optional<std::vector<uint8_t>> GetFile(const std::string& path) const;
  bool FileExists(const std::string& path) const;
  // The live bytes of the file at `path` (nullptr if none), for tests that damage a file in
  // place; valid until the file is replaced or removed.
  std::vector<uint8_t>* MutableFile(const std::string& path);

  // Makes the next `count` calls of `op` (after `skip` successful ones) fail with IOError.
  void FailNext(Op op, int count = 1, int skip = 0);
  // Makes writes fail once the file would grow beyond `bytes` (a full disk); 0 = no limit.
  void SetSpaceLimit(uint64_t bytes);
  // How many times `op` was called.
  int CallCount(Op op) const;

  Status OpenForRead(const std::string& path, std::unique_ptr<File>* out) override;
  Status OpenForWrite(const std::string& path, std::unique_ptr<File>* out) override;
  Status CreateNew(const std::string& path, std::unique_ptr<File>* out) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status ResolveLink(const std::string& path, std::string* target) override;
  Status Remove(const std::string& path) override;
  Status SyncDirectory(const std::string& dir) override;

  struct State;  // shared with the Files it hands out

 private:
  std::shared_ptr<State> state_;
};

// A fresh in-memory Env; the caller owns it.
std::unique_ptr<MemEnv> NewMemEnv();

}  // namespace quorvane::jet
