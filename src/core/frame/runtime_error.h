// The program's run-time errors: a number and a description, thrown by handlers and the calls
// they make, caught only by the Program's entry point, which shows the report and ends the run.
#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace quorvane::frame {

// The numbers of the run-time error kinds. They follow the numbering that users of the
// original platform know where it has one; the database error has a number of our own.
inline constexpr int kPlatformCallFailed = 5;  // a window, text box, timer, list or web view call
inline constexpr int kOverflow = 6;            // 16-bit signed arithmetic or conversion
inline constexpr int kOutOfMemory = 7;         // std::bad_alloc reaching the entry point
inline constexpr int kTypeMismatch = 13;       // a text that does not read as a number
inline constexpr int kInternalError = 51;      // any other exception reaching the entry point
inline constexpr int kInvalidUseOfNull = 94;   // a Null converted to a text
inline constexpr int kDatabaseError = 3000;    // a record set, field or data source call

// Thrown, never caught but by Program. The description starts with the kind ("Overflow: ",
// "Type mismatch: ", "Invalid use of Null: ", "Database error: ", "Platform call failed: ")
// and then says what failed and on what: file, table, column, value, operation.
class RuntimeError : public std::exception {
 public:
  RuntimeError(int number, std::string description)
      : number_(number), description_(std::move(description)) {}

  int number() const { return number_; }
  const std::string& description() const { return description_; }
  const char* what() const noexcept override { return description_.c_str(); }

  // `what`: the failing operation and its object, e.g. "Cannot open table ADS in /x/Tessaly.mdb:
  // data page 37 runs past the end of the file".
  static RuntimeError Database(std::string_view what);
  // `text`: the text that was to be read as a number; `operation`: where, e.g.
  // "reading the text of HiddenInterval as a number".
  static RuntimeError TypeMismatch(std::string_view text, std::string_view operation);
  // `what`: the arithmetic and its operands, e.g. "AdTicks + 1 with AdTicks = 32767".
  static RuntimeError Overflow(std::string_view what);
  // `what`: the value that was Null, e.g. "the bound value of ChatSelecter".
  static RuntimeError InvalidUseOfNull(std::string_view what);
  // `call`: the platform operation; `window`/`control` its object ("" for none).
  static RuntimeError PlatformCallFailed(std::string_view call, std::string_view window,
                                         std::string_view control = {});

 private:
  int number_;
  std::string description_;
};

// Thrown by Program::End to unwind every handler up to the entry point; not an error. Nothing
// but Program catches it.
struct EndRequest {};

}  // namespace quorvane::frame
