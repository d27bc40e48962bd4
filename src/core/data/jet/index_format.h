// The Jet 4.0 index formats: the index records in the table definition and the index pages.
// Used by the index reader (index.cc) and by the builder that writes index trees. Internal to
// src/core/data/jet/. Every layout here was checked against the Access-made fixtures
// (v2000-test.mdb, v2000-numeric.mdb, v2003-numeric.mdb).
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/data/jet/page_format.h"

namespace quorvane::jet {

// ---- Index records in the table definition --------------------------------------------------
//
// A table has real indexes (the trees on disk) and logical indexes (the named indexes a user
// sees); several logical indexes may share one real index. After the TDEF header's per-real-
// index entries (12 bytes each: u32 unknown, u32 entry count, u32 unknown) and the columns come:
//
// Real index block, 52 bytes.
//
//   OFFSET  SIZE  DESCRIPTION
//      0      4   1923 (0x783) in every Access-made block
//      4     30   10 × (u16 col_num or 0xFFFF, u8 flags: 0x01 ascending); used slots first
//     34      4   pg/row pointer to the index's usage map (its leaf and node pages)
//     38      4   root page: a leaf (0x04) while the tree has one page, else a node (0x03)
//     42      4   unknown (Access leaves stale bytes here)
//     46      1   flags: 0x01 unique, 0x02 ignore nulls, 0x08 required, 0x80 always set by
//                 Access (MSysObjects' two: 0x81; MSysACEs: 0x88; MSysRelationships: 0x82)
//     47      5   0
//
// Logical index block, 28 bytes.
//
//   OFFSET  SIZE  DESCRIPTION
//      0      4   1625
//      4      4   index number (its position among the table's logical indexes)
//      8      4   real index number: which real index block holds its tree
//     12      1   related table type (foreign keys); 0
//     13      4   related index number; -1 when not a foreign key
//     17      4   related table's TDEF page; 0
//     21      1   cascade updates (Access writes 0x04 on plain indexes)
//     22      1   cascade deletes (Access writes 0x04 on plain indexes)
//     23      1   kind: 0x01 primary key, 0x02 foreign key, 0 otherwise
//     24      4   0
//
// Then one name per logical index (u16 byte length + UCS-2LE), in block order.
inline constexpr uint32_t kRealIndexMagic = 1923;
inline constexpr size_t kTdefRealIndexEntryCountOffset = 4;  // inside the 12-byte entry
inline constexpr size_t kRealIndexColumnFlagsOffset = 2;     // inside a 3-byte column slot
inline constexpr uint8_t kIndexColumnAscending = 0x01;
inline constexpr size_t kRealIndexStaleOffset = 42;
inline constexpr size_t kRealIndexFlagsOffsetJet4 = 46;
inline constexpr uint8_t kIndexFlagUnique = 0x01;
inline constexpr uint8_t kIndexFlagIgnoreNulls = 0x02;
inline constexpr uint8_t kIndexFlagRequired = 0x08;
inline constexpr uint8_t kIndexFlagAccess = 0x80;

inline constexpr size_t kLogicalIndexNumberOffset = 4;
inline constexpr size_t kLogicalIndexRealNumberOffset = 8;
inline constexpr size_t kLogicalIndexRelatedIndexOffset = 13;
inline constexpr uint32_t kLogicalIndexNoRelatedIndex = 0xFFFFFFFF;  // -1: not a foreign key
inline constexpr size_t kLogicalIndexKindOffset = 23;
inline constexpr uint8_t kLogicalIndexPrimaryKey = 0x01;
inline constexpr uint8_t kLogicalIndexForeignKey = 0x02;

// ---- Index pages ----------------------------------------------------------------------------
//
// Leaf (0x04) and node (0x03) pages share one layout.
//
//   OFFSET  SIZE  DESCRIPTION
//      0      1   0x04 leaf, 0x03 node (intermediate)
//      1      1   0x01
//      2      2   free space = page size − 0x1E0 − bytes of entry data
//      4      4   the table's TDEF page
//      8      4   0
//     12      4   previous page on the same level, 0 = none
//     16      4   next page on the same level, 0 = none
//     20      4   node pages with two or more children: the last child (the tail), whose
//                 entry is not stored on the node; it is the tail's own last entry. Leaves,
//                 and nodes with one child: 0. (No fixture has a node page: these are the
//                 forms Jackcess reads and writes, whose Jet 4 offsets are 12, 16, 20, 24, 27.)
//     24      2   prefix length: the first entry's first n bytes, which every later entry on
//                 the page shares and does not store
//     26      1   0
//   0x1B    453   entry bitmap: bit i set = an entry ends i bytes after 0x1E0 (bit i of byte
//                 i / 8, least significant first)
//   0x1E0    ...  entry data, entries one after another in key order
//
// The first entry on a page is stored whole; each later one without the prefix. Bitmap bits
// mark where each stored entry ends, so entry k spans [end_(k−1), end_k) with end_(−1) = 0.
//
// Leaf entry:  key bytes, then the row it indexes as a big-endian 3-byte page and a 1-byte slot.
// Node entry:  the last entry of its child page (key and row pointer), then the child's page
//              number as a big-endian u32. Children are the entries' pages in entry order, then
//              the tail (offset 20), whose entry is implied.
// The prefix may reach into the row pointer (never into its slot byte) when the keys agree.
//
// Keys: see index_key.h. Entries on each level are in ascending order of their bytes, ties
// broken by the row pointer.
inline constexpr uint8_t kPageTypeIndexNode = 0x03;
inline constexpr uint8_t kPageTypeIndexLeaf = 0x04;
inline constexpr size_t kIndexPageFreeSpaceOffset = 2;
inline constexpr size_t kIndexPageOwnerOffset = 4;
inline constexpr size_t kIndexPagePrevOffset = 12;
inline constexpr size_t kIndexPageNextOffset = 16;
inline constexpr size_t kIndexPageTailOffset = 20;
inline constexpr size_t kIndexPagePrefixLengthOffset = 24;
inline constexpr size_t kIndexPageBitmapOffset = 0x1B;
inline constexpr size_t kIndexPageEntriesOffset = 0x1E0;
inline constexpr size_t kIndexPageBitmapSize = kIndexPageEntriesOffset - kIndexPageBitmapOffset;
inline constexpr size_t kIndexPageEntryArea = kPageSize - kIndexPageEntriesOffset;  // 3616
inline constexpr size_t kIndexRowPointerSize = 4;    // 3-byte page + slot, big-endian
inline constexpr size_t kIndexChildPointerSize = 4;  // big-endian child page (node entries)

}  // namespace quorvane::jet
