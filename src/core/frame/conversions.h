// The checked forms of the number rules that handlers use: 16-bit arithmetic that raises the
// overflow error instead of wrapping, and the locale-aware text <-> number conversions that
// raise the type-mismatch error. Thin wrappers over numbers.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/frame/platform.h"

namespace quorvane::frame {

// a + b in 16-bit signed arithmetic. Throws RuntimeError kOverflow when the exact
// result leaves -32768..32767; `what` names the operation for the description, e.g. "AdTicks + 1".
int16_t CheckedAdd(int16_t a, int16_t b, std::string_view what);
// `value` as a 16-bit signed integer; throws kOverflow outside -32768..32767, e.g. for
// CheckedInt16(RecordCount, "RecordCount of ADS (AdCount)").
int16_t CheckedInt16(int64_t value, std::string_view what);

// `text` read as a double under `format` (numbers.h's TextToDouble); throws kTypeMismatch
// naming the text and `what` (e.g. "the text of HiddenInterval") when it is no number.
double TextToNumber(std::string_view text, const NumberFormat& format, std::string_view what);
// `value` as text under `format` (numbers.h's DoubleToText: 15 significant digits).
std::string NumberToText(double value, const NumberFormat& format);

}  // namespace quorvane::frame
