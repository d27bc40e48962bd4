// The result of every engine call: OK, or what went wrong and where, in words for the person
// who reads the error report.
#pragma once

#include <string>
#include <utility>

namespace quorvane::jet {

class [[nodiscard]] Status {
 public:
  enum class Code {
    kOk,
    kCorruption,       // the file is damaged or malformed
    kNotSupported,     // a valid file that is not ours: Jet 3, ACE, a database password
    kIOError,          // the file cannot be opened, read, written or synced
    kNotFound,         // no such table or column
    kConflict,         // the optimistic check before a write failed
    kInvalidArgument,  // the caller asked for something that cannot be done
    kBusy,             // another program holds a lock on the file for longer than we wait
  };

  Status() = default;
  static Status Ok() { return Status(); }
  static Status Corruption(std::string m) { return Status(Code::kCorruption, std::move(m)); }
  static Status NotSupported(std::string m) { return Status(Code::kNotSupported, std::move(m)); }
  static Status IOError(std::string m) { return Status(Code::kIOError, std::move(m)); }
  static Status NotFound(std::string m) { return Status(Code::kNotFound, std::move(m)); }
  static Status Conflict(std::string m) { return Status(Code::kConflict, std::move(m)); }
  static Status InvalidArgument(std::string m) {
    return Status(Code::kInvalidArgument, std::move(m));
  }
  static Status Busy(std::string m) { return Status(Code::kBusy, std::move(m)); }

  bool ok() const { return code_ == Code::kOk; }
  Code code() const { return code_; }
  bool IsCorruption() const { return code_ == Code::kCorruption; }
  bool IsNotSupported() const { return code_ == Code::kNotSupported; }
  bool IsIOError() const { return code_ == Code::kIOError; }
  bool IsNotFound() const { return code_ == Code::kNotFound; }
  bool IsConflict() const { return code_ == Code::kConflict; }
  bool IsInvalidArgument() const { return code_ == Code::kInvalidArgument; }
  bool IsBusy() const { return code_ == Code::kBusy; }
  const std::string& message() const { return message_; }

  // The same status with "context: " put in front of the message.
  Status WithContext(const std::string& context) const {
    if (ok()) return *this;
    Status s(code_, context + ": " + message_);
    s.names_file_ = names_file_;
    return s;
  }
  // As WithContext, with " in `path`" after `context` unless the message names the file already.
  Status WithContext(const std::string& context, const std::string& path) const {
    return WithContext(names_file_ ? context : context + " in " + path);
  }

  // Whether the message names the file it is about: an Env's errors name the call and the file,
  // and the engine marks them so when they reach it.
  bool names_file() const { return names_file_; }
  Status NamingFile() const {
    Status s = *this;
    s.names_file_ = !ok();
    return s;
  }

 private:
  Status(Code code, std::string message) : code_(code), message_(std::move(message)) {}

  Code code_ = Code::kOk;
  std::string message_;
  bool names_file_ = false;
};

}  // namespace quorvane::jet
