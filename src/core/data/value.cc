/*
 * Turns database cells into the small set of value types that handlers work with, and reads those
 * values as text, as a condition or as the operand of Not. Each conversion picks its rule by the
 * type the variant holds at that moment. Text that must count as a number is parsed under the
 * caller's number format, and the caller's description serves only for error messages.
 */
#include "core/data/value.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "core/frame/conversions.h"
#include "core/frame/runtime_error.h"

namespace quorvane::data {
namespace {

// Merges several lambdas into one function object, so that std::visit picks the one matching the
// held type. The using line makes the call operators of all the bases overload each other.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// Takes the 32-bit words most significant first, multiplying by 2^32 before adding the next: final
// words 1 and 5 after zeros give 4294967301, which scale 2 turns into 42949673.01. A double has 53
// significant bits, so larger magnitudes are rounded.
double NumericToDouble(const jet::Numeric& n, int scale) {
  double magnitude = 0;
  for (uint32_t word : n.magnitude) magnitude = magnitude * 4294967296.0 + word;
  double value = magnitude / std::pow(10.0, scale);
  return n.negative ? -value : value;
}

// Folds only the ASCII letters A to Z, independent of the locale; other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

Value FromCell(const jet::Value& cell, const jet::Column& column) {
  return std::visit(
      Overloaded{
          [](const jet::Null&) -> Value { return Null{}; },
          [](bool b) -> Value { return b; },
          [](int64_t i) -> Value { return i; },
          [](double d) -> Value { return d; },
          [](const std::string& s) -> Value { return s; },
          [](const jet::Currency& c) -> Value {
            // The amount is held in ten-thousandths: 50000 becomes the whole number 5, while 12500
            // becomes the double 1.25.
            if (c.scaled % 10000 == 0) return c.scaled / 10000;
            return static_cast<double>(c.scaled) / 10000.0;
          },
          [](const jet::DateTime& d) -> Value { return d.days; },
          [](const jet::Guid& g) -> Value {
            // Stored as Data1..Data3 little-endian, then Data4 as bytes.
            const auto& b = g.bytes;
            // The text takes 38 characters plus the terminator, so it fits.
            char text[40];
            std::snprintf(text, sizeof text,
                          "{%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                          b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11],
                          b[12], b[13], b[14], b[15]);
            return std::string(text);
          },
          [&](const jet::Numeric& n) -> Value { return NumericToDouble(n, column.scale); },
          [](const jet::Bytes&) -> Value { return Null{}; },
      },
      cell);
}

std::string DisplayText(const Value& v, const frame::NumberFormat& format) {
  return std::visit(Overloaded{
                        [](const Null&) { return std::string(); },
                        [](bool b) { return std::string(b ? "True" : "False"); },
                        [](int64_t i) { return std::to_string(i); },
                        [&](double d) { return frame::NumberToText(d, format); },
                        [](const std::string& s) { return s; },
                    },
                    v);
}

std::string ToText(const Value& v, const frame::NumberFormat& format, std::string_view what) {
  // Must come before DisplayText, which would turn Null into an empty string and hide it.
  if (IsNull(v)) throw frame::RuntimeError::InvalidUseOfNull(what);
  return DisplayText(v, format);
}

bool IsTrue(const Value& v, const frame::NumberFormat& format, std::string_view what) {
  return std::visit(Overloaded{
                        [](const Null&) { return false; },
                        [](bool b) { return b; },
                        [](int64_t i) { return i != 0; },
                        [](double d) { return d != 0; },
                        [&](const std::string& s) {
                          // The two words are tried before parsing, which would raise a type
                          // mismatch on them.
                          if (EqualsIgnoringCase(s, "True")) return true;
                          if (EqualsIgnoringCase(s, "False")) return false;
                          return frame::TextToNumber(s, format, what) != 0;
                        },
                    },
                    v);
}

Value Not(const Value& v, const frame::NumberFormat& format, std::string_view what) {
  auto complement = [&](double d) -> Value {
    // Under the default rounding mode halves go to the even neighbour: 2.5 becomes 2 and yields
    // -3, 3.5 becomes 4 and yields -5.
    double whole = std::nearbyint(d);
    // Written as a negated range test so that NaN, which fails both comparisons, also raises
    // overflow instead of reaching the integer cast.
    if (!(whole >= -2147483648.0 && whole <= 2147483647.0)) {
      throw frame::RuntimeError::Overflow("Not " + frame::NumberToText(d, format));
    }
    return ~static_cast<int64_t>(whole);
  };
  return std::visit(Overloaded{
                        [](const Null&) -> Value { return Null{}; },
                        [](bool b) -> Value { return !b; },
                        [](int64_t i) -> Value { return ~i; },
                        [&](double d) -> Value { return complement(d); },
                        [&](const std::string& s) -> Value {
                          // The words give a boolean back, but numeric text gives a whole number:
                          // "0" yields -1, not True.
                          if (EqualsIgnoringCase(s, "True")) return false;
                          if (EqualsIgnoringCase(s, "False")) return true;
                          return complement(frame::TextToNumber(s, format, what));
                        },
                    },
                    v);
}

}  // namespace quorvane::data
