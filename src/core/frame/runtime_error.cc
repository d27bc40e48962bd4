/*
 * Each factory pairs one error number with a description built from the caller's words, copied so
 * that the error outlives the arguments.
 */
#include "core/frame/runtime_error.h"

#include <string>

namespace quorvane::frame {

RuntimeError RuntimeError::Database(std::string_view what) {
  return RuntimeError(kDatabaseError, "Database error: " + std::string(what));
}

RuntimeError RuntimeError::TypeMismatch(std::string_view text, std::string_view operation) {
  return RuntimeError(kTypeMismatch, "Type mismatch: \"" + std::string(text) +
                                         "\" is not a number (" + std::string(operation) + ")");
}

RuntimeError RuntimeError::Overflow(std::string_view what) {
  // `what` becomes the subject of the sentence, so callers pass a noun phrase and not a full
  // sentence.
  return RuntimeError(
      kOverflow, "Overflow: " + std::string(what) + " leaves the 16-bit range -32768 to 32767");
}

RuntimeError RuntimeError::InvalidUseOfNull(std::string_view what) {
  return RuntimeError(kInvalidUseOfNull,
                      "Invalid use of Null: " + std::string(what) + " is Null, not a text");
}

RuntimeError RuntimeError::PlatformCallFailed(std::string_view call, std::string_view window,
                                              std::string_view control) {
  // Window "W" and control "C" give " on W.C", a window alone gives " on W", and with both empty
  // the description ends after the call.
  std::string on(window);
  if (!control.empty()) on += "." + std::string(control);
  std::string description = "Platform call failed: " + std::string(call);
  if (!on.empty()) description += " on " + on;
  return RuntimeError(kPlatformCallFailed, description);
}

}  // namespace quorvane::frame
