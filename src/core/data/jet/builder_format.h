// The constants a writer of new Jet 4.0 files needs beyond what a reader checks: the fixed
// parts of the header page, the catalog's ids and flags, and the layout limits we build to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/data/jet/page_format.h"

namespace quorvane::jet::build {

// Header page (page 0), beyond the offsets in page_format.h: the plain text of the masked
// region that every Access file holds.
//     0x18  24    six u32: 256, 257, 2, 3, 4, 5 (meaning unknown)
//     0x6A  4     unknown (0 here)
//   0x98    8     54 06 00 00 "4.0\0" (unmasked, in every Jet 4 file)
//   0xE00   512   commit-byte pairs, 00 01 in a file nobody has open
inline constexpr size_t kHeaderTrailer = 0x98;
inline constexpr size_t kHeaderCommitBytes = 0xE00;
inline constexpr uint32_t kHeaderConstants[] = {256, 257, 2, 3, 4, 5};
inline constexpr uint16_t kCodePage1252 = 1252;
inline constexpr uint16_t kSortGeneral = 0x0409;

// Table definition page.
inline constexpr size_t kTdefHeaderSize = kTdefRealIndexEntriesOffset;
inline constexpr uint8_t kTableTypeUser = 0x4E;    // 'N'
inline constexpr uint8_t kTableTypeSystem = 0x53;  // 'S'

// Data pages: a 14-byte header and a 2-byte offset per row; rows are packed from the page end.
inline constexpr size_t kDataHeaderSize = kDataPageRowTableOffset;
inline constexpr size_t kMaxBuiltRowsPerPage = 255;  // a row pointer keeps the row in one byte
inline constexpr size_t kMaxRowSize = kPageSize - kDataHeaderSize - 2;

// Long values (memo): a 12-byte header in the row; the kind sits in the top byte of the length.
inline constexpr uint32_t kLongValueInline = 0x80000000u;
inline constexpr uint32_t kLongValueSingle = 0x40000000u;
inline constexpr size_t kMaxInlineLongValue = 64;    // as Jackcess: short values stay in the row
inline constexpr size_t kMaxSingleLongValue = 4076;  // one LVAL row
inline constexpr size_t kLongValueChunk = kMaxRowSize - 4;  // a chained row: next pointer + data
// mdbtools and mdb-reader read only 24 bits of the length.
inline constexpr uint32_t kMaxLongValueLength = 0x00FFFFFFu;

// Usage maps. Type 0: u32 start page + bitmap. Type 1: u32 numbers of 0x05 bitmap pages.
// The global map (page 1, row 0) is inline from page 0; row 1 beside it is a second, empty
// 69-byte map, so the bitmap can cover this many pages:
inline constexpr uint8_t kMapInline = 0;
inline constexpr uint8_t kMapReference = 1;
inline constexpr size_t kMapBitmapBytes = 64;  // what Access writes: 512 pages
inline constexpr size_t kMapReferenceEntries = 17;
inline constexpr size_t kPagesPerBitmapPage = (kPageSize - 4) * 8;
inline constexpr size_t kMaxPages =
    8 * (kPageSize - kDataHeaderSize - 2 * 2 - 5 - (5 + kMapBitmapBytes));

// Text.
inline constexpr size_t kMaxCompressedChars = 1024;
inline constexpr size_t kMaxNameChars = 64;
inline constexpr size_t kMaxColumns = 255;

// The catalog (MSysObjects, TDEF at page 2) and the objects every Access file has.
inline constexpr int32_t kIdRoot = 0x0F000000;
inline constexpr int32_t kIdTables = 0x0F000001;
inline constexpr int32_t kIdDatabases = 0x0F000002;
inline constexpr int32_t kIdRelationships = 0x0F000003;
inline constexpr int32_t kIdMSysDb = 0x10000000;
inline constexpr int32_t kFlagsSystem = static_cast<int32_t>(0x80000000u);
inline constexpr int16_t kTypeTable = 1;
inline constexpr int16_t kTypeDatabase = 2;
inline constexpr int16_t kTypeContainer = 3;

}  // namespace quorvane::jet::build
