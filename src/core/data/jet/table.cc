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
  // FNV-1a, with the length mixed in so that a row that only grew or shrank differs too.
  uint64_t hash = 14695981039346656037ull ^ row_bytes.size();
  for (uint8_t b : row_bytes) {
    hash ^= b;
    hash *= 1099511628211ull;
  }
  return hash;
}

}  // namespace quorvane::jet
