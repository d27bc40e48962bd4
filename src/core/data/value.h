// A field's value as handlers see it: Null, a boolean, a whole number, another number or a
// text. Whole numbers and doubles are kept apart so that a whole number always shows as its
// digits while any other number goes through the double-to-text conversion.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/data/jet/jet.h"
#include "core/frame/platform.h"

namespace quorvane::data {

struct Null {
  bool operator==(const Null&) const = default;
};

// Byte, integer and long columns read as int64_t; float, double and decimal as double;
// currency as int64_t when it has no fraction, else double; text and memo as UTF-8 text.
using Value = std::variant<Null, bool, int64_t, double, std::string>;

inline bool IsNull(const Value& v) { return std::holds_alternative<Null>(v); }

// The engine's cell as a Value. Date/time reads as its day number (a double), a replication
// id as its "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" text, binary and OLE data as Null
// (the program binds none of them).
// `column` gives a decimal its scale.
Value FromCell(const jet::Value& cell, const jet::Column& column);

// The text a bound field shows for `v`: Null as "", a text unchanged, a whole number as its
// decimal digits ("-" for negatives), any other number by DoubleToText with the format's
// separator, booleans as "True" / "False".
std::string DisplayText(const Value& v, const frame::NumberFormat& format);

// The conversion of a value to text that a handler asks for: as DisplayText, but a Null raises
// the invalid-use-of-Null error naming `what` (e.g. "the bound value of ChatSelecter").
std::string ToText(const Value& v, const frame::NumberFormat& format, std::string_view what);

// `v` taken as a condition: Null counts as false, a boolean as itself, a number as non-zero,
// a text as "True"/"False" (any case) or as a number; any other text raises type mismatch.
bool IsTrue(const Value& v, const frame::NumberFormat& format, std::string_view what);

// Logical Not as the program's language has it: Null stays Null, a boolean is negated, a
// whole number is complemented bit by bit (so Not 0 is -1 and Not -1 is 0); a double is
// rounded to a whole number first; a text is read as a boolean or a number (type mismatch
// otherwise).
Value Not(const Value& v, const frame::NumberFormat& format, std::string_view what);

}  // namespace quorvane::data
