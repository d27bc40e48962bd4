/*
 * Wraps the number rules that report failure as an empty optional, turning that into a runtime
 * error that names the operation or the text.
 */
#include "core/frame/conversions.h"

#include <string>

#include "core/frame/numbers.h"
#include "core/frame/runtime_error.h"

namespace quorvane::frame {
namespace {

// The exact result serves only the error message; the range decision was already made by whoever
// produced the optional.
int16_t OrOverflow(std::optional<int16_t> result, std::string_view what, int64_t exact) {
  if (!result) {
    throw RuntimeError::Overflow(std::string(what) + " = " + std::to_string(exact));
  }
  return *result;
}

}  // namespace

int16_t CheckedAdd(int16_t a, int16_t b, std::string_view what) {
  // The sum is widened to 64 bits so that the message shows the true result: 32767 + 1 is reported
  // as 32768.
  return OrOverflow(AddInt16(a, b), what, static_cast<int64_t>(a) + b);
}

int16_t CheckedInt16(int64_t value, std::string_view what) {
  return OrOverflow(ToInt16(value), what, value);
}

double TextToNumber(std::string_view text, const NumberFormat& format, std::string_view what) {
  std::optional<double> value = TextToDouble(text, format.decimal_separator);
  if (!value) throw RuntimeError::TypeMismatch(text, what);
  return *value;
}

std::string NumberToText(double value, const NumberFormat& format) {
  return DoubleToText(value, format.decimal_separator);
}

}  // namespace quorvane::frame
