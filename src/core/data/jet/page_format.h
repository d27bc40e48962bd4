// The Jet 4.0 on-disk format, as far as this engine reads and writes it: layout tables for every
// structure and a named offset for every field. Internal to src/core/data/jet/.
// All integers are little-endian. A "pg/row pointer" is a u32 whose low byte is a row slot and
// whose upper 24 bits are a page number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/data/jet/jet.h"

namespace quorvane::jet {

inline constexpr size_t kPageSize = 4096;

// Page types (byte 0 of every page but the header).
inline constexpr uint8_t kPageTypeData = 0x01;  // data rows, LVAL rows, usage-map rows
inline constexpr uint8_t kPageTypeTableDefinition = 0x02;
inline constexpr uint8_t kPageTypeUsageBitmap = 0x05;
// Byte 1 is 0x01 on every page in use (the header page too); readers do not check it, Access
// writes it on every page it makes.
inline constexpr size_t kPageMarkOffset = 1;
inline constexpr uint8_t kPageMark = 0x01;

// pg/row pointers.
inline constexpr uint32_t PointerPage(uint32_t pointer) { return pointer >> 8; }
inline constexpr uint16_t PointerSlot(uint32_t pointer) {
  return static_cast<uint16_t>(pointer & 0xFFu);
}

// ---- Header page (page 0) -------------------------------------------------------------------
//
//   OFFSET  SIZE  DESCRIPTION
//      0      4   00 01 00 00
//      4     16   engine name "Standard Jet DB\0" ("Standard ACE DB\0", "MSISAM Database")
//   0x14      1   version: 0 Jet 3, 1 Jet 4, 2.. ACE
//   0x18    128   masked region: XORed with the RC4 keystream of key C7 DA 39 6B
//   0x3C      2   (masked) code page
//   0x3E      4   (masked) page-encryption key; 0 = pages not encrypted
//   0x42     40   (masked) database password, also XORed with the creation-date pattern
//   0x6E      4   (masked) default sort order
//   0x72      8   (masked) creation date, an Access date double
//   0xE00   512   per-user commit bytes
inline constexpr size_t kHeaderMagicOffset = 0x00;
inline constexpr size_t kHeaderEngineNameOffset = 0x04;
inline constexpr size_t kHeaderEngineNameSize = 16;
inline constexpr size_t kHeaderVersionOffset = 0x14;
inline constexpr size_t kHeaderMaskedOffset = 0x18;
inline constexpr size_t kHeaderMaskedSize = 128;
inline constexpr size_t kHeaderCodePageOffset = 0x3C;
inline constexpr size_t kHeaderDbKeyOffset = 0x3E;
inline constexpr size_t kHeaderPasswordOffset = 0x42;
inline constexpr size_t kHeaderPasswordSize = 40;
inline constexpr size_t kHeaderSortOrderOffset = 0x6E;
inline constexpr size_t kHeaderCreationDateOffset = 0x72;
inline constexpr uint8_t kRc4HeaderKey[4] = {0xC7, 0xDA, 0x39, 0x6B};
inline constexpr uint8_t kVersionJet3 = 0;
inline constexpr uint8_t kVersionJet4 = 1;
inline constexpr char kJetEngineName[] = "Standard Jet DB";     // + NUL: 16 bytes
inline constexpr char kAceEngineName[] = "Standard ACE DB";     // + NUL
inline constexpr char kMsisamEngineName[] = "MSISAM Database";  // + NUL

// The catalog (MSysObjects) always has its definition at page 2.
inline constexpr uint32_t kCatalogDefinitionPage = 2;

// ---- Table definition (TDEF), first page of the chain ---------------------------------------
//
//   OFFSET  SIZE  DESCRIPTION
//      0      1   0x02
//      1      1   0x01
//      2      2   free bytes on this page
//      4      4   next TDEF page of the chain, 0 = none
//      8      4   tdef_len: length of the whole definition, continuation headers removed
//     12      4   1625
//     16      4   row count (may be stale; never bounds a scan)
//     20      4   next autonumber value
//     24      1   0x01: Access needs it to go on numbering an autonumber column
//     40      1   table type: 'N' user, 'S' system
//     41      2   max_cols: the most column slots a row can have (deleted columns included)
//     43      2   number of variable-length columns (deleted ones included)
//     45      2   number of live columns
//     47      4   number of logical indexes
//     51      4   number of real indexes
//     55      4   pg/row pointer to the owned-pages usage map
//     59      4   pg/row pointer to the pages-with-free-space usage map
//     63   12×ri  per real index: u32 unknown, u32 entry count, u32 unknown
//   then: column descriptors (25 bytes each), column names (u16 byte length + UCS-2LE),
//   real index blocks (52 bytes each), logical index blocks (28 bytes each), logical index
//   names (u16 length + UCS-2LE), the long-value column maps (10 bytes each), u16 0xFFFF.
//
// A continuation page (same page type) contributes its bytes from offset 8 on; the logical
// definition is the concatenation, and a field may straddle two pages.
inline constexpr size_t kTdefFreeSpaceOffset = 2;
inline constexpr size_t kTdefNextPageOffset = 4;
inline constexpr size_t kTdefLengthOffset = 8;
inline constexpr size_t kTdefMagicOffset = 12;
inline constexpr size_t kTdefRowCountOffset = 16;
inline constexpr size_t kTdefAutonumberOffset = 20;
inline constexpr size_t kTdefAutonumberFlagOffset = 24;
inline constexpr uint8_t kTdefAutonumberFlag = 0x01;
inline constexpr size_t kTdefTableTypeOffset = 40;
inline constexpr size_t kTdefMaxColumnsOffset = 41;
inline constexpr size_t kTdefVariableColumnCountOffset = 43;
inline constexpr size_t kTdefColumnCountOffset = 45;
inline constexpr size_t kTdefLogicalIndexCountOffset = 47;
inline constexpr size_t kTdefRealIndexCountOffset = 51;
inline constexpr size_t kTdefOwnedMapOffset = 55;
inline constexpr size_t kTdefFreeMapOffset = 59;
inline constexpr size_t kTdefRealIndexEntriesOffset = 63;
inline constexpr size_t kTdefRealIndexEntrySize = 12;
inline constexpr size_t kTdefContinuationHeaderSize = 8;
inline constexpr uint32_t kTdefMagic = 1625;

// Column descriptor, 25 bytes.
//
//   OFFSET  SIZE  DESCRIPTION
//      0      1   type code (ColumnType)
//      1      4   1625
//      5      2   col_num: the column's slot in every row (deleted columns counted)
//      7      2   index into the row's variable-offset table (variable columns)
//      9      2   ignored (Access: col_num + 1 or 0)
//     11      1   text/memo: sort order low byte; numeric: precision
//     12      1   text/memo: sort order high byte; numeric: scale
//     13      2   misc (second byte: sort version)
//     15      1   flags: 0x01 fixed length, 0x02 nullable, 0x04 autonumber, 0x40 GUID autonumber
//     16      1   ext flags: 0x01 Unicode compression allowed
//     17      4   0
//     21      2   offset inside the row's fixed area (fixed columns)
//     23      2   length in bytes (text: 2 per character; memo, OLE: 0)
inline constexpr size_t kColumnDescriptorSize = 25;
inline constexpr size_t kColumnTypeOffset = 0;
inline constexpr size_t kColumnNumberOffset = 5;
inline constexpr size_t kColumnVarIndexOffset = 7;
inline constexpr size_t kColumnPrecisionOffset = 11;
inline constexpr size_t kColumnScaleOffset = 12;
inline constexpr size_t kColumnSortOrderOffset = 11;
inline constexpr size_t kColumnSortVersionOffset = 14;
inline constexpr size_t kColumnFlagsOffset = 15;
inline constexpr size_t kColumnExtFlagsOffset = 16;
inline constexpr size_t kColumnFixedOffsetOffset = 21;
inline constexpr size_t kColumnLengthOffset = 23;
inline constexpr uint8_t kColumnFlagFixed = 0x01;
inline constexpr uint8_t kColumnFlagNullable = 0x02;
inline constexpr uint8_t kColumnFlagAutonumber = 0x04;
inline constexpr uint8_t kColumnExtFlagCompressed = 0x01;

// Table types (offset 40).
inline constexpr uint8_t kTableTypeUser = 'N';
inline constexpr uint8_t kTableTypeSystem = 'S';

// Real index block, 52 bytes: see index_format.h for its layout.
inline constexpr size_t kRealIndexSize = 52;
inline constexpr size_t kRealIndexColumnsOffset = 4;
inline constexpr size_t kRealIndexColumnSlots = 10;
inline constexpr size_t kRealIndexColumnSlotSize = 3;
inline constexpr size_t kRealIndexUsageMapOffset = 34;
inline constexpr size_t kRealIndexRootPageOffset = 38;
inline constexpr uint16_t kRealIndexNoColumn = 0xFFFF;

// Logical index block, 28 bytes: see index_format.h.
inline constexpr size_t kLogicalIndexSize = 28;

// Long-value column map entry, 10 bytes: u16 col_num, u32 pg/row owned map, u32 pg/row free map.
// The list ends with u16 0xFFFF.
inline constexpr size_t kLongValueMapEntrySize = 10;
inline constexpr uint16_t kLongValueMapEnd = 0xFFFF;

// ---- Data page (also LVAL pages and the pages holding usage-map rows) ------------------------
//
//   OFFSET  SIZE  DESCRIPTION
//      0      1   0x01
//      1      1   0x01
//      2      2   free space = page size − 14 − 2·row count − Σ row lengths
//      4      4   owning TDEF page (LVAL pages: the bytes "LVAL")
//      8      4   unknown
//     12      2   row count
//     14    2×n   row offset table; entry i at 14 + 2i
//
// Row i spans [entry_i & 0x1FFF, end_i) with end_0 = page size, end_i = entry_(i−1) & 0x1FFF.
// Entry flags: 0x8000 deleted (also set on a moved row's new data, so a scan skips it where it
// lies), 0x4000 moved: the row's first 4 bytes are a pg/row pointer to its new data.
inline constexpr size_t kDataPageFreeSpaceOffset = 2;
inline constexpr size_t kDataPageOwnerOffset = 4;
inline constexpr size_t kDataPageRowCountOffset = 12;
inline constexpr size_t kDataPageRowTableOffset = 14;
inline constexpr uint16_t kRowOffsetMask = 0x1FFF;
inline constexpr uint16_t kRowDeletedFlag = 0x8000;
inline constexpr uint16_t kRowMovedFlag = 0x4000;
// Owner field of LVAL pages: the ASCII bytes "LVAL" read as a u32.
inline constexpr uint32_t kLvalOwner = 0x4C41564C;
// Page 1 holds the global usage map (rows 0 and 1) and names itself as its owner.
inline constexpr uint32_t kGlobalMapPage = 1;
// Every slot but the last needs 2 bytes of row table; a row needs at least one byte.
inline constexpr size_t kMaxRowsPerPage = (kPageSize - kDataPageRowTableOffset) / 2;

// ---- Row (Jet 4), inside [start, end) --------------------------------------------------------
//
//   OFFSET           SIZE     DESCRIPTION
//      0               2      ncols: column slots in this row
//      2               ...    fixed area: fixed column at 2 + fixed_offset
//      ...             ...    variable data
//   end−nmask−4−2k     2      offset of variable column k (stored backwards), k < nvar
//   end−nmask−4−2nvar  2      eod: end of variable data (present only if the table has
//                             variable columns; that and nvar)
//   end−nmask−2        2      nvar
//   end−nmask          nmask  null mask, nmask = (ncols + 7) / 8; bit n = slot n present
//                             (booleans: the value itself)
inline constexpr size_t kRowColumnCountSize = 2;
inline constexpr size_t kRowFixedAreaOffset = 2;

// ---- Long value (memo, OLE) field in a row: 12-byte header -----------------------------------
//
//   OFFSET  SIZE  DESCRIPTION
//      0      4   low 30 bits: length in stored bytes; top 2 bits, the kind: 0x80000000 inline,
//                 0x40000000 one LVAL row, 0 chain of LVAL rows (both bits: no kind we know)
//      4      4   pg/row pointer to the first LVAL row (0 when inline)
//      8      4   unknown
// A chained LVAL row is a pg/row pointer to the next row (0 = last) and then a chunk of data.
inline constexpr size_t kLongValueHeaderSize = 12;
inline constexpr uint32_t kLongValueLengthMask = 0x3FFFFFFF;
inline constexpr uint32_t kLongValueKindMask = ~kLongValueLengthMask;
inline constexpr uint32_t kLongValueInline = 0x80000000u;
inline constexpr uint32_t kLongValueSingle = 0x40000000u;
inline constexpr uint32_t kLongValueChain = 0;
inline constexpr size_t kLongValuePointerOffset = 4;
inline constexpr size_t kLongValueChainLinkSize = 4;

// ---- Usage map row -------------------------------------------------------------------------
//
//   Type 0 (inline):    u8 0, u32 first page, bitmap to the end of the row: bit i = page first+i
//   Type 1 (reference): u8 1, u32 × k bitmap-page numbers (0 = none); entry k's page (type 0x05,
//                       header 05 01 00 00) has a bitmap from offset 4 whose bit i is page
//                       k·(page size − 4)·8 + i
inline constexpr uint8_t kUsageMapInline = 0;
inline constexpr uint8_t kUsageMapReference = 1;
inline constexpr size_t kUsageMapInlineStartOffset = 1;
inline constexpr size_t kUsageMapInlineBitmapOffset = 5;
inline constexpr size_t kUsageMapReferenceEntriesOffset = 1;
inline constexpr size_t kUsageBitmapPageHeaderSize = 4;
inline constexpr uint32_t kPagesPerUsageBitmapPage = (kPageSize - kUsageBitmapPageHeaderSize) * 8;

// ---- Fixed value sizes ----------------------------------------------------------------------
inline constexpr size_t kGuidSize = 16;
inline constexpr size_t kNumericSize = 17;

// As column_types.h has them.
static_assert(FixedValueSize(ColumnType::kRepId) == kGuidSize);
static_assert(FixedValueSize(ColumnType::kNumeric) == kNumericSize);

}  // namespace quorvane::jet
