// The constants a writer of new Jet 4.0 files needs beyond what a reader checks: the fixed
// parts of the header page, the catalog's ids and flags, and the layout limits we build to.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>

#include "core/data/jet/page_format.h"

namespace quorvane::jet::build {

// Header page (page 0), beyond the offsets in page_format.h: the plain text of the masked
// region that every Access file holds.
//     0x18  24    six u32: 256, 257, 2, 3, 4, 5 (meaning unknown)
//     0x6A  4     unknown (0 here)
//   0x98    8     54 06 00 00 "4.0\0" (unmasked, in every Jet 4 file)
//   0xE00   512   commit-byte pairs, 00 01 in a file nobody has open
inline constexpr size_t kHeaderTrailer = 0x98;
inline constexpr uint8_t kHeaderTrailerBytes[] = {0x54, 0x06, 0x00, 0x00, '4', '.', '0', 0};
inline constexpr size_t kHeaderCommitBytes = 0xE00;
inline constexpr uint32_t kHeaderConstants[] = {256, 257, 2, 3, 4, 5};
inline constexpr uint16_t kCodePage1252 = 1252;
inline constexpr uint16_t kSortGeneral = 0x0409;

// Table definition page.
inline constexpr size_t kTdefHeaderSize = kTdefRealIndexEntriesOffset;

// Data pages: a 14-byte header and a 2-byte offset per row; rows are packed from the page end.
inline constexpr size_t kDataHeaderSize = kDataPageRowTableOffset;
inline constexpr size_t kMaxBuiltRowsPerPage = 255;  // a row pointer keeps the row in one byte
inline constexpr size_t kMaxRowSize = kPageSize - kDataHeaderSize - 2;

// Long values (memo): a 12-byte header in the row (page_format.h).
inline constexpr size_t kMaxInlineLongValue = 64;    // as Jackcess: short values stay in the row
inline constexpr size_t kMaxSingleLongValue = 4076;  // one LVAL row
inline constexpr size_t kLongValueChunk = kMaxRowSize - 4;  // a chained row: next pointer + data
// mdbtools and mdb-reader read only 24 bits of the length.
inline constexpr uint32_t kMaxLongValueLength = 0x00FFFFFFu;

// Usage maps. Type 0: u32 start page + bitmap. Type 1: u32 numbers of 0x05 bitmap pages.
// The global map (page 1, row 0) is inline from page 0; row 1 beside it is a second, empty
// 69-byte map, so the bitmap can cover this many pages:
inline constexpr size_t kMapBitmapBytes = 64;  // what Access writes: 512 pages
inline constexpr size_t kMapReferenceEntries = 17;
inline constexpr size_t kMaxPages =
    8 * (kPageSize - kDataHeaderSize - 2 * 2 - kUsageMapInlineBitmapOffset -
         (kUsageMapInlineBitmapOffset + kMapBitmapBytes));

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
inline constexpr int16_t kTypeDocument = -32757;  // 0x800B: SummaryInfo, UserDefined
// Access's own containers (Type 3, Flags 0, parent the root), numbered from 0x80000000 in this
// order; the two property documents (parent Databases) take the next numbers.
inline constexpr const char* kAccessContainers[] = {"DataAccessPages", "Forms",   "Modules",
                                                    "Reports",         "Scripts", "SysRel"};
inline constexpr int32_t kIdFirstAccessObject = static_cast<int32_t>(0x80000000u);
inline constexpr int32_t kIdSummaryInfo = kIdFirstAccessObject + 6;
inline constexpr int32_t kIdUserDefined = kIdFirstAccessObject + 7;
// MSysAccessObjects is Access's own storage: a user-type TDEF ('N') that the catalog flags 2,
// with a 3992-byte fixed column of type 0x11 beside its long ID, which Access declares
// variable. An Access-made file has it from the first time Access opened the file.
inline constexpr int32_t kFlagsAccessObjects = 2;
inline constexpr uint8_t kColumnTypeAccessData = 0x11;
inline constexpr uint16_t kAccessDataLength = 3992;

// Indexes. Access's system tables: MSysObjects' and MSysQueries' unique (0x81), MSysACEs'
// required (0x88), MSysRelationships' three ignoring Nulls (0x82), MSysAccessObjects' AOIndex a
// primary key (0x89, as every primary key Access makes: unique and required). 0x80 is set on
// every index Access 2000 writes. Access writes 04 in both cascade bytes of a logical index
// that is not a foreign key.
inline constexpr uint8_t kIndexCatalogFlags = 0x81;
inline constexpr uint8_t kIndexAcesFlags = 0x88;
inline constexpr uint8_t kIndexRelationshipFlags = 0x82;
inline constexpr uint8_t kIndexPrimaryKeyFlags = 0x89;
inline constexpr uint8_t kLogicalIndexCascadeBytes = 0x04;
inline constexpr size_t kMaxIndexColumns = 10;
inline constexpr size_t kMaxIndexes = 32;

// ---- Security: owners and permissions (MSysACEs) ------------------------------------------------
// The SIDs of Access's default workgroup as Access 2000 writes them (Owner in MSysObjects, SID
// in MSysACEs). The roles follow from the objects each one holds rights on in an Access-made
// file: the engine owns the system tables and containers, the Admin user owns everything else
// (and every object a user makes), the Users and Admins groups get rights on all of it, and the
// creator SID appears only on containers, as the rights their new objects inherit.
inline constexpr uint8_t kSidEngine[] = {0xA7, 0x31};
inline constexpr uint8_t kSidAdmin[] = {0xA6, 0x33};
inline constexpr uint8_t kSidUsers[] = {0xA7, 0x33};
inline constexpr uint8_t kSidCreator[] = {0xA7, 0x36};
// The Admins group's SID is the workgroup's: 102 bytes, the same in every file made with
// Access 2000's default workgroup.
inline constexpr uint8_t kSidAdmins[] = {
    0xa4, 0xf7, 0x46, 0x67, 0xe1, 0x71, 0x67, 0xee, 0xd7, 0xb1, 0x0f, 0x8f, 0xfe, 0xef, 0x76,
    0xff, 0xaa, 0xe3, 0x66, 0x51, 0x05, 0xbd, 0xd2, 0x9d, 0x4d, 0x4b, 0x39, 0x52, 0xd9, 0xfb,
    0x9a, 0x07, 0x66, 0x0c, 0x5b, 0xd2, 0xd8, 0x7d, 0xdd, 0xb3, 0x1e, 0x65, 0x90, 0x19, 0x00,
    0x94, 0x89, 0xc2, 0x3c, 0x25, 0x6a, 0xcf, 0xdb, 0x34, 0x9a, 0x57, 0xaf, 0x50, 0xc5, 0x14,
    0x9a, 0x98, 0x30, 0xe6, 0x2c, 0x35, 0x55, 0x3f, 0x0e, 0x95, 0xcf, 0xb6, 0xec, 0xb5, 0x70,
    0xb2, 0xf0, 0xa9, 0x9b, 0x1c, 0xdb, 0xce, 0x60, 0x74, 0x7b, 0x7b, 0x13, 0xcf, 0x1d, 0xaf,
    0xc3, 0xd6, 0x18, 0x5f, 0x9c, 0x5b, 0xe4, 0xe8, 0x7e, 0x37, 0xed, 0xb3};
static_assert(sizeof(kSidAdmins) == 102);

enum class Sid : uint8_t { kEngine, kAdmin, kUsers, kCreator, kAdmins };

// Access rights masks (ACM) seen in an Access-made file.
inline constexpr int32_t kAcmFull = 1048575;   // 0xFFFFF
inline constexpr int32_t kAcmTable = 1048319;  // full but 0x100: what a table's owner gets
inline constexpr int32_t kAcmCreatorTable = 983294;
inline constexpr int32_t kAcmReadDesign = 393216;  // 0x60000
inline constexpr int32_t kAcmDatabaseAdmin = 393230;
inline constexpr int32_t kAcmRelationships = 393217;
inline constexpr int32_t kAcmSystemTable = 393300;
inline constexpr int32_t kAcmSmallTable = 393236;
inline constexpr int32_t kAcmRelationshipsTable = 917504;
inline constexpr int32_t kAcmDocument = 65536;

// Which object an ACE row is for; resolved to the object's id when the file is laid out.
enum class AceObject : uint8_t {
  // Access's containers, in kAccessContainers order.
  kDataAccessPages,
  kForms,
  kModules,
  kReports,
  kScripts,
  kSysRel,
  kDatabases,
  kRelationships,
  kTables,
  kMSysDb,
  kSummaryInfo,
  kUserDefined,
  kAccessObjects,
  kMSysACEs,
  kMSysObjects,
  kMSysQueries,
  kMSysRelationships,
};

struct AceRow {
  AceObject object;
  Sid sid;
  int32_t acm;
  bool inheritable;
};

// The 52 ACE rows of a new Access 2000 file, in Access's order.
inline constexpr AceRow kSystemAces[] = {
    {AceObject::kDataAccessPages, Sid::kUsers, kAcmFull, true},
    {AceObject::kDataAccessPages, Sid::kAdmins, kAcmFull, true},
    {AceObject::kDataAccessPages, Sid::kAdmin, kAcmFull, true},
    {AceObject::kDataAccessPages, Sid::kCreator, kAcmFull, true},
    {AceObject::kDatabases, Sid::kAdmin, kAcmReadDesign, false},
    {AceObject::kForms, Sid::kUsers, kAcmFull, true},
    {AceObject::kForms, Sid::kAdmins, kAcmFull, true},
    {AceObject::kForms, Sid::kAdmin, kAcmFull, true},
    {AceObject::kForms, Sid::kCreator, kAcmFull, true},
    {AceObject::kModules, Sid::kUsers, kAcmFull, true},
    {AceObject::kModules, Sid::kAdmins, kAcmFull, true},
    {AceObject::kModules, Sid::kAdmin, kAcmFull, true},
    {AceObject::kModules, Sid::kCreator, kAcmFull, true},
    {AceObject::kRelationships, Sid::kCreator, kAcmCreatorTable, true},
    {AceObject::kRelationships, Sid::kAdmin, kAcmRelationships, false},
    {AceObject::kRelationships, Sid::kAdmins, kAcmFull, true},
    {AceObject::kRelationships, Sid::kUsers, kAcmFull, true},
    {AceObject::kReports, Sid::kUsers, kAcmFull, true},
    {AceObject::kReports, Sid::kAdmins, kAcmFull, true},
    {AceObject::kReports, Sid::kAdmin, kAcmFull, true},
    {AceObject::kReports, Sid::kCreator, kAcmFull, true},
    {AceObject::kScripts, Sid::kUsers, kAcmFull, true},
    {AceObject::kScripts, Sid::kAdmins, kAcmFull, true},
    {AceObject::kScripts, Sid::kAdmin, kAcmFull, true},
    {AceObject::kScripts, Sid::kCreator, kAcmFull, true},
    {AceObject::kSysRel, Sid::kUsers, kAcmFull, true},
    {AceObject::kSysRel, Sid::kAdmins, kAcmFull, true},
    {AceObject::kSysRel, Sid::kAdmin, kAcmFull, true},
    {AceObject::kSysRel, Sid::kCreator, kAcmFull, true},
    {AceObject::kTables, Sid::kCreator, kAcmCreatorTable, true},
    {AceObject::kTables, Sid::kAdmin, kAcmTable, true},
    {AceObject::kTables, Sid::kAdmins, kAcmTable, true},
    {AceObject::kTables, Sid::kUsers, kAcmTable, true},
    {AceObject::kMSysDb, Sid::kAdmin, kAcmDatabaseAdmin, false},
    {AceObject::kMSysDb, Sid::kUsers, 14, false},
    {AceObject::kMSysDb, Sid::kAdmins, kAcmDatabaseAdmin, false},
    {AceObject::kSummaryInfo, Sid::kUsers, kAcmDocument, false},
    {AceObject::kUserDefined, Sid::kUsers, kAcmDocument, false},
    {AceObject::kAccessObjects, Sid::kAdmin, kAcmFull, false},
    {AceObject::kAccessObjects, Sid::kAdmins, kAcmFull, false},
    {AceObject::kAccessObjects, Sid::kUsers, kAcmFull, false},
    {AceObject::kMSysACEs, Sid::kAdmin, kAcmReadDesign, false},
    {AceObject::kMSysACEs, Sid::kAdmins, kAcmSystemTable, false},
    {AceObject::kMSysObjects, Sid::kAdmin, kAcmReadDesign, false},
    {AceObject::kMSysObjects, Sid::kAdmins, kAcmSystemTable, false},
    {AceObject::kMSysObjects, Sid::kUsers, 20, false},
    {AceObject::kMSysQueries, Sid::kAdmin, kAcmReadDesign, false},
    {AceObject::kMSysQueries, Sid::kAdmins, kAcmSmallTable, false},
    {AceObject::kMSysQueries, Sid::kUsers, 20, false},
    {AceObject::kMSysRelationships, Sid::kAdmin, kAcmRelationshipsTable, false},
    {AceObject::kMSysRelationships, Sid::kAdmins, kAcmSmallTable, false},
    {AceObject::kMSysRelationships, Sid::kUsers, 20, false},
};
static_assert(std::size(kSystemAces) == 52);

// A user table gets, from each of the Tables container's inheritable ACEs but the creator's,
// the same rights, not inheritable, in this order (as Access does for a new table).
inline constexpr Sid kTableAceSids[] = {Sid::kAdmin, Sid::kAdmins, Sid::kUsers};

// ---- Properties (LvProp) ------------------------------------------------------------------------
// An LvProp blob: "MR2\0", then chunks of u32 length (header included), u16 kind, data.
//   kind 0x80   the names: u16 byte length + UCS-2, one a name; properties refer to them by index
//   kind 0x00   the object's own properties: u32 6, u16 0 (an empty block name), then each
//               property: u16 length (all 8 header bytes included), u8 DDL flag (0),
//               u8 type (a column type code), u16 name index, u16 value length, value
inline constexpr uint8_t kPropertyMagic[] = {'M', 'R', '2', 0};
inline constexpr uint16_t kPropertyNames = 0x80;
inline constexpr uint16_t kPropertyObject = 0x00;
// MSysDb: AccessVersion tells a strict reader which Access wrote the file ("08.50" = 2000,
// "09.50" = 2002/2003); Build is Access 2000's build number.
inline constexpr char kAccessVersion2000[] = "08.50";
inline constexpr int32_t kAccessBuild2000 = 6620;

}  // namespace quorvane::jet::build
