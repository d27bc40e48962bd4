// The program's number rules: 16-bit signed arithmetic that never wraps, and the locale-aware
// conversions between text and doubles. Pure functions; the frame turns a failure into the
// overflow or type-mismatch run-time error at the call that failed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::frame {

// nullopt when the exact result leaves -32768..32767.
std::optional<int16_t> AddInt16(int16_t a, int16_t b);
std::optional<int16_t> MultiplyInt16(int16_t a, int16_t b);
std::optional<int16_t> ToInt16(int64_t value);

// A double as text: rounded to 15 significant digits, no trailing zeros after the separator,
// "-" for negative values, `decimal_separator` between the whole and the fractional part.
// Magnitudes from 1e-5 up to (not including) 1e15 are written plainly; others as
// "d.dddE+NN" / "d.dddE-NN" (at least two exponent digits). Zero is "0".
std::string DoubleToText(double value, std::string_view decimal_separator);

// Reads `text` as a number: optional blanks around it, an optional sign, digits with at most
// one `decimal_separator`, and an optional exponent (E or e, optional sign, digits). At least
// one digit before or after the separator. nullopt for anything else, the empty text
// included, and for values beyond the range of a double.
std::optional<double> TextToDouble(std::string_view text, std::string_view decimal_separator);

}  // namespace quorvane::frame
