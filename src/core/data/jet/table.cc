#include <cstring>

#include "core/data/jet/jet.h"

namespace quorvane::jet {
namespace {

// Folds one UTF-8 encoded character to upper case for the letters Jet's General sort order
// treats alike: ASCII and the Latin-1 letters (U+00E0..U+00FE but U+00F7).
uint32_t NextFolded(std::string_view s, size_t* i) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  uint32_t c = byte(*i);
  size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (*i + extra >= s.size()) extra = 0;
  if (extra > 0) {
    c &= 0x3Fu >> extra;
    for (size_t k = 1; k <= extra; ++k) c = (c << 6) | (byte(*i + k) & 0x3Fu);
  }
  *i += extra + 1;
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  return c;
}

}  // namespace

bool NamesEqual(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (NextFolded(a, &i) != NextFolded(b, &j)) return false;
  }
  return i == a.size() && j == b.size();
}

int Table::FindColumn(std::string_view wanted) const {
  for (size_t c = 0; c < columns.size(); ++c) {
    if (NamesEqual(columns[c].name, wanted)) return static_cast<int>(c);
  }
  return -1;
}

uint64_t RowFingerprint(std::span<const uint8_t> row_bytes) {
  // Eight bytes at a time (multiply and fold), the length mixed in so that a row that only
  // grew or shrank differs too. Not cryptographic: it tells our own snapshots apart.
  constexpr uint64_t kMul = 0x9FB21C651E98DF25ull;
  const uint8_t* p = row_bytes.data();
  size_t n = row_bytes.size();
  uint64_t h = 0x243F6A8885A308D3ull ^ (n * kMul);
  while (n >= 8) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 32;
    p += 8;
    n -= 8;
  }
  uint64_t tail = 0;
  if (n > 0 && row_bytes.size() >= 8) {
    std::memcpy(&tail, p + n - 8, 8);  // the last eight bytes, overlapping the last word
  } else {
    for (size_t i = 0; i < n; ++i) tail |= static_cast<uint64_t>(p[i]) << (8 * i);
  }
  h = (h ^ tail ^ (uint64_t{n} << 59)) * kMul;
  h ^= h >> 29;
  h *= kMul;
  h ^= h >> 32;
  return h;
}

}  // namespace quorvane::jet
