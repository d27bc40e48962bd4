// Text as the builder stores it: UTF-8 in, UTF-16 code units counted, and Jet 4.0 bytes out
// (plain UCS-2LE, or the FF FE compressed form where every character fits in one byte).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::jet::build {

// Appends the stored bytes of `text` to `*out`. With `allow_compression` and every code unit
// in U+0001..U+00FF, 3 to kMaxCompressedChars long, it stores FF FE and one byte per character,
// as Access does. A text that starts with U+FEFF would read back as a compressed one if stored
// plain, so it is stored as FF FE 00 and then UCS-2 (the 00 switches to two-byte mode); false
// when that is impossible because a later code unit has a zero low byte.
bool EncodeText(const std::u16string& text, bool allow_compression, std::vector<uint8_t>* out);

}  // namespace quorvane::jet::build
