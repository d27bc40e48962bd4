/*
 * Arithmetic is done in 64 bits and then range-checked, and doubles are converted to text and back
 * with a separator the caller supplies. Formatting takes digits and exponent from a scientific
 * printf and lays them out by hand. Parsing goes the other way: it copies the text piece by piece
 * into a neutral form, which the library then converts.
 */
#include "core/frame/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quorvane::frame {

std::optional<int16_t> ToInt16(int64_t value) {
  if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
    return std::nullopt;
  return static_cast<int16_t>(value);
}

std::optional<int16_t> AddInt16(int16_t a, int16_t b) {
  // Widening one operand first makes the sum exact: 32767 + 1 arrives as 32768 and is refused, not
  // wrapped.
  return ToInt16(static_cast<int64_t>(a) + b);
}

std::optional<int16_t> MultiplyInt16(int16_t a, int16_t b) {
  return ToInt16(static_cast<int64_t>(a) * b);
}

std::string DoubleToText(double value, std::string_view decimal_separator) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  // Negative zero also compares equal to 0, so it gets no minus sign.
  if (value == 0) return "0";

  // "%.14e" rounds to exactly 15 significant digits and tells the decimal exponent after the
  // rounding, which is what decides between the plain and the exponent form.
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
  std::string digits;
  digits.push_back(buffer[0]);
  // In "d.dddddddddddddde+NN" the 14 fraction digits start at offset 2 and the exponent's sign is
  // at 17. 1234.5 gives exponent 3 and, once trimmed, digits "12345".
  digits.append(buffer + 2, 14);
  int exponent = std::atoi(buffer + 17);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string out = value < 0 ? "-" : "";
  if (exponent >= -5 && exponent < 15) {
    if (exponent >= 0) {
      const size_t whole = static_cast<size_t>(exponent) + 1;
      // Trimming may have removed zeros of the whole part: 1200 has digits "12" and whole = 4, so
      // two zeros are put back.
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += decimal_separator;
        out += digits.substr(whole);
      }
    } else {
      out += "0";
      out += decimal_separator;
      // 0.00123 has exponent -3, so two zeros stand between the separator and "123".
      out.append(static_cast<size_t>(-exponent - 1), '0');
      out += digits;
    }
    return out;
  }
  out += digits.substr(0, 1);
  if (digits.size() > 1) {
    out += decimal_separator;
    out += digits.substr(1);
  }
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  out += tail;
  return out;
}

std::optional<double> TextToDouble(std::string_view text, std::string_view decimal_separator) {
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);

  // Rewrite into the one form std::from_chars reads, which ignores the C locale.
  std::string plain;
  plain.reserve(text.size());
  size_t i = 0;
  bool negative = false;
  // The sign is kept out of `plain`, because std::from_chars accepts no leading plus.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int digits = 0;
  while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
    plain.push_back(text[i++]);
    ++digits;
  }
  // Every text starts with an empty separator, so without the first test a point would be added
  // that the text lacks.
  if (!decimal_separator.empty() && text.substr(i).starts_with(decimal_separator)) {
    i += decimal_separator.size();
    plain.push_back('.');
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      plain.push_back(text[i++]);
      ++digits;
    }
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    plain.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain.push_back(text[i++]);
    int exponent_digits = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
      plain.push_back(text[i++]);
      ++exponent_digits;
    }
    if (exponent_digits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  // An out-of-range value such as 1e999 sets `error`.
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
  return negative ? -value : value;
}

}  // namespace quorvane::frame
