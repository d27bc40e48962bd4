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

// Writes `c` (at most U+10FFFF) as UTF-8 at `d`, up to four bytes, and returns the end. A
// surrogate gets its 3-byte form. Inline: the reader's decoding loops call it per character.
inline char* EncodeUtf8(char32_t c, char* d) {
  if (c < 0x80) {
    *d++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *d++ = static_cast<char>(0xC0 | (c >> 6));
    *d++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *d++ = static_cast<char>(0xE0 | (c >> 12));
    *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *d++ = static_cast<char>(0xF0 | (c >> 18));
    *d++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *d++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *d++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return d;
}

// Written in place, not through a local buffer: an array on the stack would put a stack
// protector check on every call of a decoding loop it is inlined into, taken or not.
inline void AppendUtf8(char32_t c, std::string* out) {
  const size_t old = out->size();
  out->resize(old + 4);  // room for the longest form, then cut to what was written
  char* begin = out->data();
  out->resize(static_cast<size_t>(EncodeUtf8(c, begin + old) - begin));
}

// Decodes the one sequence that `s` starts with into *c and returns its length; 0 when `s` is
// empty or starts with none that `form` takes (as Utf8ToUtf16 says).
inline size_t DecodeUtf8One(std::string_view s, Utf8 form, char32_t* c) {
  if (s.empty()) return 0;
  const auto lead = static_cast<uint8_t>(s[0]);
  char32_t v = 0;
  size_t extra = 0;
  char32_t min = 0;
  if (lead < 0x80) {
    *c = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    v = lead & 0x1Fu, extra = 1, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    v = lead & 0x0Fu, extra = 2, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    v = lead & 0x07u, extra = 3, min = 0x10000;
  } else {
    return 0;
  }
  if (extra >= s.size()) return 0;
  for (size_t k = 1; k <= extra; ++k) {
    const auto next = static_cast<uint8_t>(s[k]);
    if ((next & 0xC0) != 0x80) return 0;
    v = (v << 6) | (next & 0x3Fu);
  }
  if (v > 0x10FFFF) return 0;
  if (form == Utf8::kStrict && (v < min || (v >= 0xD800 && v <= 0xDFFF))) return 0;
  *c = v;
  return extra + 1;
}

}  // namespace quorvane::jet
