// The program's one write, the acceptance, may wait for another program's lock on the file (up
// to the data sources' command time-out). It waits through the frame (Program::Await), so the
// windows go on painting meanwhile; and a window the user closes during the wait is the last
// word: once the lock comes, the write is not made, and the program ends.
#pragma once

#include <atomic>
#include <memory>

#include "core/data/database.h"
#include "core/data/jet/env.h"
#include "core/frame/program.h"

namespace quorvane {

// An Env over another whose files, once their lock has been waited for, refuse it when the
// watched flag is set: the write that waited is then left undone.
class ClosableEnv : public jet::Env {
 public:
  explicit ClosableEnv(jet::Env& base = jet::Env::Default()) : base_(base) {}

  // The flag that the waits look at from now on (null: none); set from the thread that waits.
  void Watch(const std::atomic<bool>* closed) { closed_ = closed; }
  bool closed() const { return closed_ != nullptr && closed_->load(); }

  jet::Status OpenForRead(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status OpenForWrite(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status CreateNew(const std::string& path, std::unique_ptr<jet::File>* out) override;
  jet::Status Rename(const std::string& from, const std::string& to) override;
  jet::Status ResolveLink(const std::string& path, std::string* target) override;
  jet::Status Remove(const std::string& path) override;
  jet::Status SyncDirectory(const std::string& dir) override;

 private:
  jet::Env& base_;
  const std::atomic<bool>* closed_ = nullptr;
};

// A Database whose WriteBoolean runs through Program::Await; reads go straight through. When
// `env` is the ClosableEnv that `base` writes through, a close during the wait leaves the write
// undone (else the write is made and the program ends after it).
class AwaitingDatabase : public data::Database {
 public:
  AwaitingDatabase(std::unique_ptr<data::Database> base, ClosableEnv* env)
      : base_(std::move(base)), env_(env) {}

  // REQUIRES: set before the first write; the program outlives the writes.
  void set_program(frame::Program* program) { program_ = program; }

  const std::string& path() const override { return base_->path(); }
  jet::Status ReadTable(std::string_view name, jet::Table* out) override {
    return base_->ReadTable(name, out);
  }
  jet::Status WriteBoolean(jet::Table* snapshot, size_t row, std::string_view column,
                           bool value) override;

 private:
  std::unique_ptr<data::Database> base_;
  ClosableEnv* env_;
  frame::Program* program_ = nullptr;
};

}  // namespace quorvane
