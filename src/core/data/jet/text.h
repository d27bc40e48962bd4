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

}  // namespace quorvane::jet
