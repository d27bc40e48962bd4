// Jet 4.0 text decoding: see text.h.
#include "core/data/jet/text.h"

#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quorvane::jet {
namespace {

// True when no byte of p[0, n) is 00 or above 0x7F. Sixteen bytes at a time where SSE2 is there
// (every x86-64), the last partial block checked as an overlapping whole one.
bool IsAsciiWithoutZero(const uint8_t* p, size_t n) {
  size_t i = 0;
#ifdef __SSE2__
  const auto bad = [](__m128i v) {
    return _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, _mm_setzero_si128()))) != 0;
  };
  for (; i + 16 <= n; i += 16) {
    if (bad(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)))) return false;
  }
  if (i == n) return true;
  if (n >= 16) return !bad(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)));
  if (n >= 8) {
    uint64_t head, tail;
    std::memcpy(&head, p, 8);
    std::memcpy(&tail, p + n - 8, 8);
    return !bad(_mm_set_epi64x(static_cast<int64_t>(tail), static_cast<int64_t>(head)));
  }
#endif
  for (; i < n; ++i) {
    if (p[i] == 0 || p[i] >= 0x80) return false;
  }
  return true;
}

// Appends one UTF-16 code unit sequence element; `pending_high` carries a high surrogate
// between calls (0 = none). Call FlushSurrogate at the end.
void AppendCodeUnit(uint16_t unit, uint16_t* pending_high, std::string* out) {
  if (*pending_high != 0) {
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      uint32_t c = 0x10000 + ((static_cast<uint32_t>(*pending_high) - 0xD800) << 10) +
                   (static_cast<uint32_t>(unit) - 0xDC00);
      *pending_high = 0;
      AppendUtf8(c, out);
      return;
    }
    AppendUtf8(*pending_high, out);  // a lone high surrogate, kept as WTF-8
    *pending_high = 0;
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    *pending_high = unit;
    return;
  }
  AppendUtf8(unit, out);  // a lone low surrogate is kept as WTF-8 too
}

void FlushSurrogate(uint16_t* pending_high, std::string* out) {
  if (*pending_high != 0) {
    AppendUtf8(*pending_high, out);
    *pending_high = 0;
  }
}

// Appends UTF-16LE code units (odd trailing byte dropped) to *out.
void AppendUtf16Le(std::span<const uint8_t> bytes, std::string* out) {
  const size_t units = bytes.size() / 2;
  const uint8_t* p = bytes.data();
  const auto unit_at = [p](size_t k) {
    return static_cast<uint16_t>(p[2 * k] | (p[2 * k + 1] << 8));
  };
  // Plain ASCII, the usual case: four units at a time to check, one allocation.
  {
    size_t k = 0;
    bool ascii = true;
    for (; k + 4 <= units; k += 4) {
      uint64_t w;
      std::memcpy(&w, p + 2 * k, 8);
      if ((w & 0xFF80FF80FF80FF80ull) != 0) {
        ascii = false;
        break;
      }
    }
    for (; ascii && k < units; ++k) ascii = unit_at(k) < 0x80;
    if (ascii) {
      const size_t old = out->size();
      out->resize(old + units);
      char* d = out->data() + old;
      for (size_t j = 0; j < units; ++j) d[j] = static_cast<char>(p[2 * j]);
      return;
    }
  }
  // Otherwise a first pass finds the exact UTF-8 length, so that the string is allocated once,
  // and whether a surrogate pair is there at all: most texts have none, and their units are
  // then written without looking at the next one.
  size_t length = 0;
  bool has_pair = false;
  for (size_t k = 0; k < units; ++k) {
    uint16_t u = unit_at(k);
    if (u < 0x80) {
      length += 1;
    } else if (u < 0x800) {
      length += 2;
    } else if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units && unit_at(k + 1) >= 0xDC00 &&
               unit_at(k + 1) <= 0xDFFF) {
      length += 4;
      has_pair = true;
      ++k;
    } else {
      length += 3;  // also a lone surrogate, as WTF-8
    }
  }
  const size_t old = out->size();
  out->resize(old + length);
  char* d = out->data() + old;
  if (!has_pair) {
    for (size_t k = 0; k < units; ++k) d = EncodeUtf8(unit_at(k), d);
    return;
  }
  for (size_t k = 0; k < units; ++k) {
    char32_t c = unit_at(k);
    if (c >= 0xD800 && c <= 0xDBFF && k + 1 < units && unit_at(k + 1) >= 0xDC00 &&
        unit_at(k + 1) <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit_at(k + 1) - 0xDC00u);
      ++k;
    }
    d = EncodeUtf8(c, d);  // a lone surrogate as WTF-8
  }
}

}  // namespace

bool Utf8ToUtf16(std::string_view utf8, Utf8 form, std::u16string* out) {
  out->clear();
  out->reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = 0;
    const size_t n = DecodeUtf8One(utf8.substr(i), form, &c);
    if (n == 0) return false;
    i += n;
    if (c >= 0x10000) {
      c -= 0x10000;
      out->push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out->push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out->push_back(static_cast<char16_t>(c));
    }
  }
  return true;
}

void AppendStoredText(std::span<const uint8_t> bytes, std::string* out) {
  const size_t n = bytes.size();
  const uint8_t* p = bytes.data();
  if (n <= 2 || p[0] != 0xFF || p[1] != 0xFE) {
    AppendUtf16Le(bytes, out);
    return;
  }
  // Compressed: one byte per character (high byte 0); a 00 byte switches to two-byte units and
  // back. Values without a switch, the usual case, are written in one sized pass; ASCII ones,
  // the most usual, are their own UTF-8.
  if (IsAsciiWithoutZero(p + 2, n - 2)) {
    out->append(reinterpret_cast<const char*>(p + 2), n - 2);
    return;
  }
  bool has_switch = false;
  for (size_t k = 2; k < n && !has_switch; ++k) has_switch = p[k] == 0;
  if (!has_switch) {
    size_t high_bytes = 0;
    for (size_t k = 2; k < n; ++k) high_bytes += p[k] >> 7;
    const size_t old = out->size();
    out->resize(old + (n - 2) + high_bytes);
    char* d = out->data() + old;
    for (size_t i = 2; i < n; ++i) d = EncodeUtf8(p[i], d);
    return;
  }
  // In two-byte mode a 00 at a unit's start is a switch too, and a lone last byte ends it.
  out->reserve(out->size() + n);
  bool compressed = true;
  uint16_t pending = 0;
  size_t i = 2;
  while (i < n) {
    uint8_t b = p[i];
    if (b == 0) {
      compressed = !compressed;
      ++i;
    } else if (compressed) {
      FlushSurrogate(&pending, out);
      AppendUtf8(b, out);
      ++i;
    } else if (n - i >= 2) {
      AppendCodeUnit(static_cast<uint16_t>(b | (p[i + 1] << 8)), &pending, out);
      i += 2;
    } else {
      break;
    }
  }
  FlushSurrogate(&pending, out);
}

}  // namespace quorvane::jet
