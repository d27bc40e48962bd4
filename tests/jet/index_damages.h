// Damaged copies of v2000-test.mdb's indexes, one per kind of damage a strict reader must find:
// a table shared by the engine's verify tests and the tool's tests beside jackcess-check.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/data/jet/index_format.h"
#include "core/data/jet/page_format.h"

namespace quorvane::jet::testing {

// v2000-test.mdb: Table1 (TDEF 24, rows on data page 27) has the primary key on A (one leaf,
// page 28) and index B (page 26); MSysObjects' ParentIdName is the leaf at page 7.
constexpr uint32_t kPrimaryKeyLeaf = 28;
constexpr uint32_t kIndexBLeaf = 26;
constexpr uint32_t kParentIdNameLeaf = 7;

inline size_t At(uint32_t page, size_t offset) { return size_t{page} * kPageSize + offset; }
inline size_t Entry(uint32_t page, size_t offset) {
  return At(page, kIndexPageEntriesOffset + offset);
}
// Where row `slot` of data page `page` starts.
inline size_t RowStart(const std::vector<uint8_t>& f, uint32_t page, uint16_t slot) {
  const size_t entry = At(page, kDataPageRowTableOffset + 2u * slot);
  return At(page, (f[entry] | (f[entry + 1] << 8)) & kRowOffsetMask);
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<uint8_t>& file);
  const char* finding;  // part of one finding's line
};

// clang-format off
inline const Damage kDamages[] = {
  {"a key byte", [](std::vector<uint8_t>& f) { f[Entry(kPrimaryKeyLeaf, 1)] ^= 0x01; },
   "table Table1, index PrimaryKey, page 28: the entry for row 27:1 holds 7f4b01"},
  {"a pointer to a missing row", [](std::vector<uint8_t>& f) { f[Entry(kPrimaryKeyLeaf, 7)] = 5; },
   "index PrimaryKey, page 28: the entry 7f4a0100 points to row 27:5, which is not a row"},
  {"swapped pointers", [](std::vector<uint8_t>& f) {
     std::swap(f[Entry(kIndexBLeaf, 7)], f[Entry(kIndexBLeaf, 23)]); },
   "table Table1, index B, page 26: the entry for row 27:0 holds 7f4c0100"},
  {"a wrong page type", [](std::vector<uint8_t>& f) { f[At(kIndexBLeaf, 0)] = kPageTypeData; },
   "table Table1, index B, page 26: page type is 1, not an index leaf"},
  {"a zeroed leaf", [](std::vector<uint8_t>& f) {
     std::fill_n(f.begin() + static_cast<ptrdiff_t>(At(kPrimaryKeyLeaf, 0)), kPageSize, 0); },
   "table Table1, index PrimaryKey, page 28: page type is 0"},
  {"a primary-key entry removed", [](std::vector<uint8_t>& f) {
     // The second entry ends at bit 22; without the bit the page holds the first one only.
     f[At(kPrimaryKeyLeaf, kIndexPageBitmapOffset + 22 / 8)] &= static_cast<uint8_t>(~(1u << (22 % 8))); },
   "table Table1, index PrimaryKey: row 27:0 has no entry"},
  {"a duplicated primary-key entry", [](std::vector<uint8_t>& f) {
     // The second entry points to the first one's row: one row twice, the other not at all.
     f[Entry(kPrimaryKeyLeaf, 21)] = 1; },
   "index PrimaryKey, page 28: row 27:1 has more than one entry"},
  {"a damaged MSysObjects index", [](std::vector<uint8_t>& f) {
     f[Entry(kParentIdNameLeaf, 6)] ^= 0x01; },
   "table MSysObjects, index ParentIdName, page 7: the entry for row 14:16 holds"},
  {"an index page marked free", [](std::vector<uint8_t>& f) {
     // Page 1, row 0 is the global map: an inline map from page 0; page 28 is bit 28.
     const size_t row = RowStart(f, 1, 0);
     f[row + 5 + kPrimaryKeyLeaf / 8] |= static_cast<uint8_t>(1u << (kPrimaryKeyLeaf % 8)); },
   "page 28: the page (Table1 index PrimaryKey) is marked free in the global page map"},
};
// clang-format on

}  // namespace quorvane::jet::testing
