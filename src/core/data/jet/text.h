// Jet 4.0 text: UCS-2LE, optionally in Access "Unicode compression" (FF FE, then one byte per
// character, 00 toggling to two-byte units and back), decoded to UTF-8.
// A lone surrogate is kept as its 3-byte generalised UTF-8 form (WTF-8), so the exact UTF-16
// text survives; the canonical printer writes it back as \udxxx.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvane::jet {

// Appends the text stored in `bytes` (a text or memo value as stored) to *out.
void AppendStoredText(std::span<const uint8_t> bytes, std::string* out);

// UTF-8 to UTF-16 code units, into *out (emptied first). kStrict takes only UTF-8 proper: no
// overlong form, no surrogate, nothing above U+10FFFF. kGeneralised also takes the 3-byte form
// of a surrogate, which the reader keeps for a lone one, and overlong forms. False on
// anything else.
enum class Utf8 { kStrict, kGeneralised };
bool Utf8ToUtf16(std::string_view utf8, Utf8 form, std::u16string* out);

}  // namespace quorvane::jet
