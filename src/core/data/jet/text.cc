// Jet 4.0 text decoding: see text.h.
#include "core/data/jet/text.h"

namespace quorvane::jet {
namespace {

inline void AppendScalar(uint32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out->push_back(static_cast<char>(0xC0 | (c >> 6)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out->push_back(static_cast<char>(0xE0 | (c >> 12)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xF0 | (c >> 18)));
    out->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

}  // namespace

void AppendCodeUnit(uint16_t unit, uint16_t* pending_high, std::string* out) {
  if (*pending_high != 0) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      uint32_t c = 0x10000 + ((static_cast<uint32_t>(*pending_high) - 0xD800) << 10) +
                   (static_cast<uint32_t>(unit) - 0xDC00);
      *pending_high = 0;
      AppendScalar(c, out);
      return;
    }
    AppendScalar(*pending_high, out);  // a lone high surrogate, kept as WTF-8
    *pending_high = 0;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    *pending_high = unit;
    return;
  }
  AppendScalar(unit, out);  // a lone low surrogate is kept as WTF-8 too
}

void FlushSurrogate(uint16_t* pending_high, std::string* out) {
  if (*pending_high != 0) {
    AppendScalar(*pending_high, out);
    *pending_high = 0;
  }
}

void AppendUtf16Le(std::span<const uint8_t> bytes, std::string* out) {
  uint16_t high = 0;
  size_t n = bytes.size() & ~size_t{1};
  const uint8_t* p = bytes.data();
  for (size_t i = 0; i < n; i += 2) {
    uint16_t unit = static_cast<uint16_t>(p[i] | (p[i + 1] << 8));
    if (unit < 0x80 && high == 0) {
      out->push_back(static_cast<char>(unit));
    } else {
      AppendCodeUnit(unit, &high, out);
    }
  }
  FlushSurrogate(&high, out);
}

void AppendStoredText(std::span<const uint8_t> bytes, std::string* out) {
  const size_t n = bytes.size();
  const uint8_t* p = bytes.data();
  if (n <= 2 || p[0] != 0xFF || p[1] != 0xFE) {
    AppendUtf16Le(bytes, out);
    return;
  }
  // Compressed: one byte per character (high byte 0); a 00 byte switches to two-byte units and
  // back. In two-byte mode a 00 at a unit's start is a switch too, and a lone last byte ends it.
  out->reserve(out->size() + n);
  bool compressed = true;
  uint16_t high = 0;
  size_t i = 2;
  while (i < n) {
    uint8_t b = p[i];
    if (b == 0) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      FlushSurrogate(&high, out);
      if (b < 0x80) {
        out->push_back(static_cast<char>(b));
      } else {
        out->push_back(static_cast<char>(0xC0 | (b >> 6)));
        out->push_back(static_cast<char>(0x80 | (b & 0x3F)));
      }
      ++i;
    } else if (n - i >= 2) {
      AppendCodeUnit(static_cast<uint16_t>(b | (p[i + 1] << 8)), &high, out);
      i += 2;
    } else {
      break;
    }
  }
  FlushSurrogate(&high, out);
}

}  // namespace quorvane::jet
