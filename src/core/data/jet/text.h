// Jet 4.0 text: UCS-2LE, optionally in Access "Unicode compression" (FF FE, then one byte per
// character, 00 toggling to two-byte units and back), decoded to UTF-8.
// A lone surrogate is kept as its 3-byte generalised UTF-8 form (WTF-8), so the exact UTF-16
// text survives; the canonical printer writes it back as \udxxx.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quorvane::jet {

// Appends the text stored in `bytes` (a text or memo value as stored) to *out.
void AppendStoredText(std::span<const uint8_t> bytes, std::string* out);

// Appends UTF-16LE code units (odd trailing byte dropped) to *out.
void AppendUtf16Le(std::span<const uint8_t> bytes, std::string* out);

// Appends one UTF-16 code unit sequence element; `pending_high` carries a high surrogate
// between calls (0 = none). Call FlushSurrogate at the end.
void AppendCodeUnit(uint16_t unit, uint16_t* pending_high, std::string* out);
void FlushSurrogate(uint16_t* pending_high, std::string* out);

}  // namespace quorvane::jet
