// Row decoding and the full-table scan on hand-made files: every column type, long values in
// all three forms, compressed text, deleted columns and rows, moved rows, and damaged
// structures (which must be Corruption naming where, never a crash or a hang).
#include <cstring>
#include <functional>
#include <optional>

#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/row.h"
#include "core/data/jet/text.h"
#include "quorvane-db/dump_format.h"
#include "test_db.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

// The damage tests expect this path in the error message.
const char kPath[] = "/mem/test.mdb";

// Each call gets its own MemEnv, so no test sees a file that another one built.
Status ReadBuilt(const std::vector<uint8_t>& file, const char* table, Table* out) {
  MemEnv env;
  env.PutFile(kPath, file);
  return ReadTable(kPath, table, out, env);
}

// Takes ints so that byte values such as 0xFF can be written in a braced list without a cast.
std::vector<uint8_t> B(std::initializer_list<int> v) {
  std::vector<uint8_t> b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}
// Stores the bit pattern, not the converted number: 0.1f becomes 0x3DCCCCCD, lowest byte first.
std::vector<uint8_t> F32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return Le32(u);
}
std::vector<uint8_t> F64(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  return Le64(u);
}
// A long-value field: 12-byte header and, when inline, the data.
std::vector<uint8_t> LongValue(uint8_t kind, uint32_t length, uint32_t pointer,
                               const std::vector<uint8_t>& inline_data = {}) {
  // The kind takes the top byte and the length the lower 24 bits: kind 0x80 with length 4 is the
  // word 0x80000004. The mask keeps an oversized length from spilling into the kind.
  return Concat(
      {Le32((length & 0x00FFFFFF) | (uint32_t{kind} << 24)), Le32(pointer), Le32(0), inline_data});
}

// Every column type Access 2000/2003 writes.
// clang-format off
const std::vector<ColumnDef> kAllTypes = {
  {"ID",  0x04, 0,  true,  0,  0, 4},
  {"B",   0x02, 1,  true,  4,  0, 1},
  {"I",   0x03, 2,  true,  5,  0, 2},
  {"S",   0x06, 3,  true,  7,  0, 4},
  {"D",   0x07, 4,  true,  11, 0, 8},
  {"C",   0x05, 5,  true,  19, 0, 8},
  {"DT",  0x08, 6,  true,  27, 0, 8},
  {"Y",   0x01, 7,  true,  0,  0, 1},
  {"G",   0x0F, 8,  true,  35, 0, 16},
  {"N",   0x10, 9,  true,  51, 0, 17, 10, 2},
  {"T",   0x0A, 10, false, 0,  0, 100},
  {"M",   0x0C, 11, false, 0,  1, 0},
  {"O",   0x0B, 12, false, 0,  2, 0},
  {"BIN", 0x09, 13, false, 0,  3, 50},
};
// clang-format on

TEST(Decode, EveryColumnTypeAndAllNulls) {
  // Writes one row with a value in every column and one with none, then compares the printed
  // table. The yes/no column has no bytes of its own: its value is its bit in the null mask, so
  // Present({}) reads as true and an absent field as false, never null.
  DbBuilder b;
  uint32_t tdef = b.AddTable("AllTypes", kAllTypes);
  // The first three groups of a GUID are stored lowest byte first, so 67 45 23 01 prints as
  // 01234567; the last eight bytes are printed in stored order.
  const std::vector<uint8_t> guid = B({0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd, 0x01, 0x23,
                                       0x45, 0x67, 0x89, 0xab, 0xcd, 0xef});
  // A sign byte, then four 32-bit words with the most significant first. 0x80 means negative, and
  // the column's scale of 2 turns 12345 into -123.45.
  const std::vector<uint8_t> numeric = Concat({B({0x80}), Le32(0), Le32(0), Le32(0), Le32(12345)});
  // The expected text follows from these bytes: -123456 ten-thousandths print as -12.3456, and day
  // 45351.5733 is 2024-02-29 plus 0.5733 of a day, 49533.12 seconds, or 13:45:33.120. The float is
  // widened to a double before printing, which shows the digits past 0.1.
  const std::vector<uint8_t> full = EncodeRow(
      kAllTypes,
      {Present(Le32(static_cast<uint32_t>(-7))), Present(B({200})),
       Present(Le16(static_cast<uint16_t>(-300))), Present(F32(0.1f)), Present(F64(444.555)),
       Present(Le64(static_cast<uint64_t>(-123456))), Present(F64(45351.5733)), Present({}),
       Present(guid), Present(numeric), Present(Concat({B({0xFF, 0xFE}), B({'a', 'b', 'c'})})),
       Present(LongValue(0x80, 4, 0, Ucs2(u"hi"))), Present(LongValue(0x80, 3, 0, B({1, 2, 3}))),
       Present(B({0xDE, 0xAD}))},
      true);
  // A default-made Field is absent, so this row has no value in any column.
  std::vector<Field> nulls(kAllTypes.size());
  const std::vector<uint8_t> empty = EncodeRow(kAllTypes, nulls, true);
  b.AddDataPage(tdef, {{full}, {empty}});
  Table t;
  // The name differs in case from the one the table was added with, and must still be found.
  ASSERT_OK(ReadBuilt(b.Build(), "alltypes", &t));
  ASSERT_EQ(t.row_count(), 2u);
  std::string out;
  db::AppendTableDump(t, &out);
  EXPECT_EQ(out,
            "[[\"ID\",\"long\"],[\"B\",\"byte\"],[\"I\",\"integer\"],[\"S\",\"float\"],"
            "[\"D\",\"double\"],[\"C\",\"currency\"],[\"DT\",\"datetime\"],[\"Y\",\"boolean\"],"
            "[\"G\",\"repid\"],[\"N\",\"numeric\"],[\"T\",\"text\"],[\"M\",\"memo\"],"
            "[\"O\",\"ole\"],[\"BIN\",\"binary\"]]\n"
            "[-7,200,-300,0.10000000149011612,444.555,\"-12.3456\",\"2024-02-29T13:45:33.120\","
            "true,\"01234567-89ab-cdef-0123-456789abcdef\",\"-123.45\",\"abc\",\"hi\",\"010203\","
            "\"dead\"]\n"
            "[null,null,null,null,null,null,null,false,null,null,null,null,null,null]\n");
  // A location is the data page and the slot on it; the first data page follows the table
  // definition on page 4.
  EXPECT_EQ(t.locations[0], (RowLocation{4 + 1, 0}));
  EXPECT_EQ(t.locations[1], (RowLocation{4 + 1, 1}));
  // The fingerprint is taken over the stored row bytes, not over the decoded values.
  EXPECT_EQ(t.fingerprints[0], RowFingerprint(full));
}

// One memo column, so that long-value forms can be laid out freely.
const std::vector<ColumnDef> kMemo = {
    {"ID", 0x04, 0, true, 0, 0, 4}, {"M", 0x0C, 1, false, 0, 0, 0}, {"O", 0x0B, 2, false, 0, 1, 0}};

// Puts the three storage forms side by side: kind 0x80 keeps the data in the row, 0x40 points to
// one long-value row, and 0x00 points to the first of a chain of rows.
TEST(Decode, LongValuesInlineOnOnePageAndChained) {
  DbBuilder b;
  uint32_t tdef = b.AddTable("Memo", kMemo);
  // Page numbers are handed out in order: TDEF 4, data 5, LVAL 6 and 7.
  std::vector<uint8_t> big(5000);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>('a' + i % 26);
  // Only the start of the whole value has the compression marker. The reader must therefore join
  // the parts before it decodes them, or the second part would be taken for UCS-2.
  std::vector<uint8_t> text = Concat({B({0xFF, 0xFE}), big});  // compressed
  const uint32_t kLval1 = 6, kLval2 = 7;
  // 5,002 bytes are cut into 3,000 and 2,002, since the whole does not fit on one page.
  std::vector<uint8_t> part1(text.begin(), text.begin() + 3000),
      part2(text.begin() + 3000, text.end());
  std::vector<uint8_t> ole(300);
  for (size_t i = 0; i < ole.size(); ++i) ole[i] = static_cast<uint8_t>(i);
  const auto row = [&](uint32_t id, std::vector<uint8_t> memo, std::vector<uint8_t> o) {
    return RawRow{EncodeRow(
        kMemo, {Present(Le32(id)), Present(std::move(memo)), Present(std::move(o))}, true)};
  };
  // In row 2 the header says 8 bytes although the stored "single" takes 12, so that the test shows
  // the header's length deciding. Rows 1 and 3 hold an empty OLE value in two ways, as a field of
  // no bytes and as a header of length 0.
  b.AddDataPage(tdef,
                {row(1, LongValue(0x80, 6, 0, B({0xFF, 0xFE, 'x', 0, 'y', 0})), {}),
                 row(2, LongValue(0x40, 8, kLval1 << 8 | 0), LongValue(0x40, 300, kLval1 << 8 | 1)),
                 row(3, LongValue(0x00, static_cast<uint32_t>(text.size()), kLval1 << 8 | 2),
                     LongValue(0x80, 0, 0))});
  // Each row of a chain begins with a 4-byte pointer to the next one. Row 2 here points to page 7,
  // row 0, whose own pointer is 0 and ends the chain.
  b.AddLvalPage({Ucs2(u"single"), ole, Concat({Le32(kLval2 << 8 | 0), part1})});
  b.AddLvalPage({Concat({Le32(0), part2})});
  Table t;
  ASSERT_OK(ReadBuilt(b.Build(), "Memo", &t));
  ASSERT_EQ(t.row_count(), 3u);
  // Inline, compressed, with a toggle: 'x', then two-byte mode: 'y' 0x00 as one unit.
  EXPECT_EQ(std::get<std::string>(t.at(0, 1)), "xy");
  // Present but empty, so it must read as empty bytes and not as Null.
  EXPECT_EQ(std::get<jet::Bytes>(t.at(0, 2)), jet::Bytes{});
  EXPECT_EQ(std::get<std::string>(t.at(1, 1)), "sing");  // 8 bytes of UCS-2
  EXPECT_EQ(std::get<jet::Bytes>(t.at(1, 2)), ole);
  EXPECT_EQ(std::get<std::string>(t.at(2, 1)), std::string(big.begin(), big.end()));
  EXPECT_EQ(std::get<jet::Bytes>(t.at(2, 2)), jet::Bytes{});
}

// After the marker FF FE each byte is one character, and a zero byte switches to two-byte units
// and back. In "toggle to UCS-2", 'a' is followed by a switch, A9 03 read as U+03A9, a switch back
// and 'b'. A byte left without its partner is dropped, and a marker with nothing after it is
// ordinary text, U+FEFF.
TEST(Decode, CompressedTextToggles) {
  struct Case {
    const char* name;
    std::vector<uint8_t> stored;
    std::string text;
  };
  // clang-format off
  const Case kCases[] = {
    {"plain UCS-2",          Ucs2(u"\u00e4\u03a9"),                          "\xC3\xA4\xCE\xA9"},
    {"compressed Latin-1",   B({0xFF, 0xFE, 'a', 0xE4}),                "a\xC3\xA4"},
    {"toggle to UCS-2",      B({0xFF, 0xFE, 'a', 0, 0xA9, 0x03, 0, 'b'}), "a\xCE\xA9" "b"},
    {"toggle at last byte",  B({0xFF, 0xFE, 'a', 0}),                   "a"},
    {"odd byte in UCS-2",    B({0xFF, 0xFE, 0, 'a', 0, 'b'}),           "a"},
    {"marker alone",         B({0xFF, 0xFE}),                           "\xEF\xBB\xBF"},
    {"odd trailing byte",    B({'a', 0, 'b'}),                          "a"},
    {"lone surrogate",       B({0x00, 0xD8, 'x', 0}),                   "\xED\xA0\x80x"},
    {"surrogate pair",       B({0x3D, 0xD8, 0x00, 0xDE}),               "\xF0\x9F\x98\x80"},
  };
  // clang-format on
  const std::vector<ColumnDef> cols = {{"T", 0x0A, 0, false, 0, 0, 100}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    DbBuilder b;
    uint32_t tdef = b.AddTable("T", cols);
    b.AddDataPage(tdef, {{EncodeRow(cols, {Present(c.stored)}, true)}});
    Table t;
    ASSERT_OK(ReadBuilt(b.Build(), "T", &t));
    ASSERT_EQ(t.row_count(), 1u);
    EXPECT_EQ(std::get<std::string>(t.at(0, 0)), c.text);
  }
}

// Rows keep the layout they were written with, so the reader must go by each column's own number
// and offset and not by its place among the live columns.
TEST(Decode, DeletedColumnsAndRowsWrittenBeforeAColumnWasAdded) {
  // Column 1 (fixed long) and column 3 (text) were deleted: their bytes stay in the rows.
  const std::vector<ColumnDef> all = {
      {"A", 0x04, 0, true, 0, 0, 4},   {"gone", 0x04, 1, true, 4, 0, 4},
      {"B", 0x0A, 2, false, 0, 0, 20}, {"gone2", 0x0A, 3, false, 0, 1, 20},
      {"C", 0x03, 4, true, 8, 0, 2},   {"Y", 0x01, 5, true, 0, 0, 1}};
  // The live columns keep their old numbers and offsets: C still starts at byte 8 of the fixed
  // data, behind the four bytes of the deleted column.
  const std::vector<ColumnDef> live = {all[0], all[2], all[4], all[5]};
  DbBuilder b;
  uint32_t tdef = b.AddTable("T", live);
  const auto row = EncodeRow(all,
                             {Present(Le32(1)), Present(Le32(99)), Present(Ucs2(u"b")),
                              Present(Ucs2(u"old")), Present(Le16(5)), Present({})},
                             true);
  // An old row: only columns 0..3 existed when it was written (no C, no Y).
  const std::vector<ColumnDef> old_cols = {all[0], all[1], all[2], all[3]};
  // This row counts four columns. C and Y have numbers 4 and 5, beyond that count, so C reads as
  // null and Y as false.
  const auto old_row = EncodeRow(
      old_cols, {Present(Le32(2)), Present(Le32(98)), Present(Ucs2(u"c")), Present(Ucs2(u"x"))},
      true);
  b.AddDataPage(tdef, {{row}, {old_row}});
  Table t;
  ASSERT_OK(ReadBuilt(b.Build(), "T", &t));
  std::string out;
  db::AppendTableDump(t, &out);
  EXPECT_EQ(out,
            "[[\"A\",\"long\"],[\"B\",\"text\"],[\"C\",\"integer\"],[\"Y\",\"boolean\"]]\n"
            "[1,\"b\",5,true]\n[2,\"c\",null,false]\n");
}

const std::vector<ColumnDef> kSimple = {{"ID", 0x04, 0, true, 0, 0, 4},
                                        {"T", 0x0A, 1, false, 0, 0, 50}};
// Builds a row with both columns present, the text as uncompressed UCS-2.
std::vector<uint8_t> SimpleRow(uint32_t id, const std::u16string& text) {
  return EncodeRow(kSimple, {Present(Le32(id)), Present(Ucs2(text))}, true);
}

// A moved row leaves a pointer in its old slot, while its bytes lie elsewhere. The scan must yield
// it in the place of the old slot, with that slot as its location, and not a second time when it
// reaches the page that holds the bytes.
TEST(Scan, MovedRowIsYieldedAtItsOwnSlotOnceAndDeletedRowsAreSkipped) {
  DbBuilder b;
  uint32_t tdef = b.AddTable("T", kSimple);
  const uint32_t kPageA = 5, kPageB = 6;
  // Access leaves the old row's bytes after the pointer; only the pointer counts.
  std::vector<uint8_t> header = Concat({Le32(kPageB << 8 | 0), SimpleRow(99, u"stale")});
  b.AddDataPage(tdef, {{SimpleRow(1, u"one")},
                       {header, kRowMovedFlag},
                       {{}, kRowDeletedFlag | kRowMovedFlag},  // deleted: 0xC000, no bytes
                       {SimpleRow(3, u"three")}});
  const std::vector<uint8_t> moved = SimpleRow(2, u"two, grown longer");
  // The moved bytes carry the deleted flag, so the scan of this page passes over slot 0, and only
  // the pointer on page 5 leads to them.
  b.AddDataPage(tdef, {{moved, kRowDeletedFlag}, {SimpleRow(4, u"four")}});
  Table t;
  ASSERT_OK(ReadBuilt(b.Build(), "T", &t));
  std::string out;
  db::AppendTableDump(t, &out);
  EXPECT_EQ(out,
            "[[\"ID\",\"long\"],[\"T\",\"text\"]]\n[1,\"one\"]\n[2,\"two, grown longer\"]\n"
            "[3,\"three\"]\n[4,\"four\"]\n");
  ASSERT_EQ(t.row_count(), 4u);
  // The row reports its home slot on page 5, although its bytes and its fingerprint come from page
  // 6.
  EXPECT_EQ(t.locations[1], (RowLocation{kPageA, 1}));
  EXPECT_EQ(t.locations[3], (RowLocation{kPageB, 1}));
  EXPECT_EQ(t.fingerprints[1], RowFingerprint(moved));

  // LocateRow resolves the same redirect, and says where the bytes are.
  MemEnv env;
  env.PutFile(kPath, b.Build());
  std::unique_ptr<File> file;
  ASSERT_OK(env.OpenForRead(kPath, &file));
  const std::unique_ptr<PageFile> pages = PageFile::Open(file.get(), b.page_count() * kPageSize);
  LocatedRow row;
  ASSERT_OK(LocateRow(*pages, tdef, {kPageA, 1}, &row));
  EXPECT_TRUE(row.was_moved);
  EXPECT_EQ(row.data_page, kPageB);
  EXPECT_EQ(RowFingerprint(row.bytes), t.fingerprints[1]);
  // Slot 2 has the moved and the deleted flag together; deleted wins, so there is no row to find.
  EXPECT_TRUE(LocateRow(*pages, tdef, {kPageA, 2}, &row).IsNotFound());
  size_t offset = 0;
  uint8_t bit = 0;
  // The null mask ends the row, one bit per column. Two columns need a single byte, so column 1 is
  // bit 1 of the last byte, and column 2 lies beyond the row's column count.
  ASSERT_OK(NullMaskBit(row.bytes, 1, &offset, &bit));
  EXPECT_EQ(offset, row.bytes.size() - 1);
  EXPECT_EQ(bit, 1);
  EXPECT_TRUE(NullMaskBit(row.bytes, 2, &offset, &bit).IsNotFound());
}

// Zeta before Alpha shows that the list keeps the order of the catalog and is not sorted. The two
// tables added with flags are left out of the list, yet MSysHidden can still be read by name.
TEST(Catalog, ListsUserTablesInScanOrderAndFindsSystemOnes) {
  DbBuilder b;
  b.AddTable("Zeta", kSimple);
  b.AddTable("MSysHidden", kSimple, {}, 0x80000000u);
  b.AddTable("Alpha", kSimple, {{0}});
  b.AddTable("Private", kSimple, {}, 0x2u);
  MemEnv env;
  env.PutFile(kPath, b.Build());
  std::vector<std::string> names;
  ASSERT_OK(ListUserTables(kPath, &names, env));
  EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "Alpha"}));
  Table t;
  ASSERT_OK(ReadTable(kPath, "msyshidden", &t, env));
  EXPECT_EQ(t.name, "MSysHidden");
  ASSERT_OK(ReadTable(kPath, "ALPHA", &t, env));
  // The {{0}} given for Alpha asks for an index on column 0 alone.
  EXPECT_TRUE(t.columns[0].indexed);
  EXPECT_FALSE(t.columns[1].indexed);
}

// Damage to a valid two-table file, each of which must be Corruption with `where` in it.
struct DamageCase {
  // Shown by SCOPED_TRACE when a case fails.
  const char* name;
  const char* where;
  std::function<void(DbBuilder&, uint32_t tdef)> build;  // adds pages
  std::function<void(std::vector<uint8_t>&)> damage;     // patches the built file
};

// Writes the value lowest byte first, as the format stores it.
void Poke16(std::vector<uint8_t>& f, size_t at, uint16_t v) {
  f[at] = static_cast<uint8_t>(v);
  f[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Poke32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) f[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
// The file offset at which a page begins.
constexpr size_t P(uint32_t page) { return size_t{page} * kPageSize; }
// For cases whose damage already lies in the pages that build adds.
const auto kNoDamage = [](std::vector<uint8_t>&) {};
// Adds two rows, so that the row table also has a second entry, which "row over the row table"
// overwrites.
const auto kOneRow = [](DbBuilder& b, uint32_t tdef) {
  b.AddDataPage(tdef, {{SimpleRow(1, u"one")}, {SimpleRow(2, u"two")}});
};
// Page 4 is the table's TDEF, page 5 its first data page; the first row ends the page.
constexpr size_t kRow0Start = kPageSize - 20;

const std::vector<ColumnDef> kMemoOnly = {{"M", 0x0C, 0, false, 0, 0, 0}};

// clang-format off
const DamageCase kDamage[] = {
  {"row count beyond the page", "row count",
   kOneRow, [](auto& f) { Poke16(f, P(5) + kDataPageRowCountOffset, 5000); }},
  {"row offset past the end", "runs past the end of the page",
   kOneRow, [](auto& f) { Poke16(f, P(5) + kDataPageRowTableOffset, 0x1FF0); }},
  {"row over the row table", "overlaps the page's row table",
   kOneRow, [](auto& f) { Poke16(f, P(5) + kDataPageRowTableOffset + 2, 6); }},
  {"ncols larger than the row", "null mask",
   kOneRow, [](auto& f) {
     // Finds where row 0 starts from its entry in the row table, then overwrites the column count
     // in the row's first two bytes. 0xFFF0 columns would need a null mask of 8,190 bytes, far
     // more than the row has.
     uint16_t start = static_cast<uint16_t>(f[P(5) + 14] | (f[P(5) + 15] << 8));
     Poke16(f, P(5) + start, 0xFFF0); }},
  {"variable offsets reversed", "variable-data offset",
   kOneRow, [](auto& f) { Poke16(f, P(6) - 5, 0x0FFF); }},
  {"moved onto itself", "moved onto itself",
   [](DbBuilder& b, uint32_t tdef) { b.AddDataPage(tdef, {{Le32(5u << 8 | 0), kRowMovedFlag}}); },
   kNoDamage},
  {"moved twice", "not moved row data",
   [](DbBuilder& b, uint32_t tdef) {
     // The pointer on page 5 leads to a second pointer, which leads back. The reader must refuse a
     // target that is itself a pointer instead of following it, or it would go round for ever.
     b.AddDataPage(tdef, {{Le32(6u << 8 | 0), kRowMovedFlag}});
     b.AddDataPage(tdef, {{Le32(5u << 8 | 0), kRowMovedFlag | kRowDeletedFlag}}); },
   kNoDamage},
  {"moved to a live row", "not moved row data",
   [](DbBuilder& b, uint32_t tdef) {
     // The target lacks the deleted flag, so it is a row in its own right. Accepting it would let
     // one set of bytes stand for two rows.
     b.AddDataPage(tdef, {{Le32(6u << 8 | 0), kRowMovedFlag}});
     b.AddDataPage(tdef, {{SimpleRow(1, u"x")}}, false); },
   kNoDamage},
  {"moved beyond the file", "beyond the end of the file",
   [](DbBuilder& b, uint32_t tdef) { b.AddDataPage(tdef, {{Le32(900u << 8 | 0), kRowMovedFlag}}); },
   kNoDamage},
  {"table definition chain loops", "loop in its page chain",
   kOneRow, [](auto& f) { Poke32(f, P(4) + kTdefLengthOffset, 9000);
                          // The length set just before is more than one page holds, which forces
                          // the reader to follow the next-page link, here back to page 4 itself.
                          Poke32(f, P(4) + kTdefNextPageOffset, 4); }},
  {"table definition longer than the file", "impossible length",
   kOneRow, [](auto& f) { Poke32(f, P(4) + kTdefLengthOffset, 0x7FFFFFFF); }},
  {"huge column count", "column descriptors",
   kOneRow, [](auto& f) { Poke16(f, P(4) + kTdefColumnCountOffset, 0xFFFF); }},
  {"huge index count", "real index entries",
   kOneRow, [](auto& f) { Poke32(f, P(4) + kTdefRealIndexCountOffset, 0x10000000); }},
  {"usage map beyond the file", "beyond the end of the file",
   kOneRow, [](auto& f) { Poke32(f, P(1) + kPageSize - 69 * 3 + 1, 800); }},
  {"usage map of unknown type", "unknown usage map type",
   kOneRow, [](auto& f) { f[P(1) + kPageSize - 69 * 3] = 7; }},
  {"page of another table listed", "not one of its data pages",
   kOneRow, [](auto& f) { Poke32(f, P(5) + kDataPageOwnerOffset, 77); }},
  {"listed page not a data page", "not one of its data pages",
   kOneRow, [](auto& f) { f[P(5)] = 0x04; }},
};
// clang-format on

// 2026-12-18 fuzz_jet_read: a yes/no column "Y" and a text column "y" in one table made a
// lookup by name find the wrong column.
TEST(Damage, TwoColumnsOfTheSameNameAreCorruption) {
  // Column names are compared without regard to case, so "Y" and "y" clash, and the table is
  // refused as a whole before any lookup by name can choose between them.
  DbBuilder b;
  const std::vector<ColumnDef> cols = {{"Y", 0x01, 0, true, 0, 0, 1},
                                       {"y", 0x0A, 1, false, 0, 0, 20}};
  uint32_t tdef = b.AddTable("T", cols);
  b.AddDataPage(tdef, {{EncodeRow(cols, {Present({}), Present(Ucs2(u"x"))}, true)}});
  Table t;
  Status s = ReadBuilt(b.Build(), "T", &t);
  EXPECT_TRUE(s.IsCorruption()) << s.message();
  EXPECT_NE(s.message().find("two columns named y"), std::string::npos) << s.message();
}

// Each case starts from a valid file, so that the one change it makes is what the reader reports.
// The message must name the table and the file as well as the damaged structure.
TEST(Damage, IsCorruptionNamingWhere) {
  for (const DamageCase& c : kDamage) {
    SCOPED_TRACE(c.name);
    DbBuilder b;
    uint32_t tdef = b.AddTable("T", kSimple);
    // The damage functions patch pages 4 and 5 by number, so the case is void if the table
    // definition lands elsewhere.
    ASSERT_EQ(tdef, 4u);
    c.build(b, tdef);
    std::vector<uint8_t> file = b.Build();
    // Patched after Build, because the offsets refer to the finished file.
    c.damage(file);
    Table t;
    Status s = ReadBuilt(file, "T", &t);
    EXPECT_TRUE(s.IsCorruption()) << s.message();
    EXPECT_NE(s.message().find("Cannot open table T in /mem/test.mdb: "), std::string::npos)
        << s.message();
    EXPECT_NE(s.message().find(c.where), std::string::npos) << s.message();
  }
}

struct LongValueDamage {
  // The case's name, for the trace of a failure.
  const char* name;
  const char* where;
  std::vector<uint8_t> field;                   // the memo field in the row
  std::vector<std::vector<uint8_t>> lval_rows;  // page 6
};

// The length in a header is only a claim, and the reader must check it against the bytes that
// exist. 0xFFFFFF is the largest length that 24 bits can hold, so the looping chain would
// otherwise be read over and over until about 16 million bytes were gathered.
TEST(Damage, LongValuesAreBoundedByTheirData) {
  const uint32_t kLval = 6;
  // Behind a 4-byte chain pointer this gives exactly 100 bytes of data, the figure in the "chain
  // ends early" message.
  std::vector<uint8_t> chunk(100, 'a');
  // clang-format off
  const LongValueDamage kCases[] = {
    {"inline longer than the row", "runs past the end of the row",
     LongValue(0x80, 0xFFFFFF, 0, B({'a', 0})), {}},
    {"single longer than its row", "longer than its row",
     LongValue(0x40, 5000, kLval << 8), {chunk}},
    {"chain loops on itself", "loops back on itself",
     LongValue(0x00, 0xFFFFFF, kLval << 8), {Concat({Le32(kLval << 8), chunk})}},
    {"chain ends early", "ends after 100 of its 1000 bytes",
     LongValue(0x00, 1000, kLval << 8), {Concat({Le32(0), chunk})}},
    {"chain to a missing row", "does not exist",
     LongValue(0x00, 1000, kLval << 8), {Concat({Le32(kLval << 8 | 9), chunk})}},
    {"unknown kind", "unknown kind",
     LongValue(0xC0, 10, kLval << 8), {chunk}},
    {"header cut short", "shorter than its 12-byte header",
     B({1, 2, 3}), {}},
  };
  // clang-format on
  for (const LongValueDamage& c : kCases) {
    SCOPED_TRACE(c.name);
    DbBuilder b;
    uint32_t tdef = b.AddTable("M", kMemoOnly);
    b.AddDataPage(tdef, {{EncodeRow(kMemoOnly, {Present(c.field)}, true)}});
    // The inline and cut-short cases never leave the row and need no long-value page.
    if (!c.lval_rows.empty()) b.AddLvalPage(c.lval_rows);
    Table t;
    Status s = ReadBuilt(b.Build(), "M", &t);
    EXPECT_TRUE(s.IsCorruption()) << s.message();
    // The message names the row that holds the field, on page 5, even where the damage is on
    // long-value page 6.
    EXPECT_NE(s.message().find("data page 5, row 0: column M"), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(c.where), std::string::npos) << s.message();
  }
}

// The one UTF-8 decoder: strict for what the builder stores, generalised for index keys of
// text the reader decoded (which keeps a lone surrogate in its 3-byte form).
TEST(Utf8ToUtf16, StrictRefusesWhatOnlyTheGeneralisedFormTakes) {
  struct Case {
    const char* name;
    std::string_view utf8;
    std::optional<std::u16string> strict, generalised;  // nullopt: refused
  };
  // The generalised form also takes a lone surrogate and the two-byte NUL, C0 80. Values above
  // U+10FFFF, cut sequences and stray continuation bytes are refused by both. The NUL case passes
  // its length explicitly, and the lone units are built by count because a string literal cannot
  // spell a surrogate.
  const Case kCases[] = {
      {"ascii and a 2-byte form", "a\xC3\xA9", u"a\u00E9", u"a\u00E9"},
      {"a pair from a 4-byte form", "\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600"},
      {"a lone surrogate", "\xED\xA0\x80", std::nullopt, std::u16string(1, char16_t{0xD800})},
      {"an overlong NUL", std::string_view("\xC0\x80", 2), std::nullopt,
       std::u16string(1, char16_t{0})},
      {"above U+10FFFF", "\xF4\x90\x80\x80", std::nullopt, std::nullopt},
      {"a cut sequence", "\xE2\x82", std::nullopt, std::nullopt},
      {"a stray continuation byte", "\x80", std::nullopt, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [form, expected] :
         {std::pair{Utf8::kStrict, c.strict}, std::pair{Utf8::kGeneralised, c.generalised}}) {
      std::u16string units;
      const bool ok = Utf8ToUtf16(c.utf8, form, &units);
      EXPECT_EQ(ok, expected.has_value());
      // EXPECT_EQ does not stop the test, so both sides must hold a result before they are
      // compared.
      if (ok && expected) {
        EXPECT_EQ(units, *expected);
      }
    }
  }
}

// One character each way at every length boundary; the reader writes a lone surrogate in the
// 3-byte form, which only the generalised form reads back.
TEST(Utf8, OneCharacterEncodesAndDecodesAtEachLengthBoundary) {
  struct Case {
    char32_t c;
    std::string_view utf8;
  };
  // The values sit on both sides of each change of length: 7F takes one byte and 80 two, 7FF two
  // and 800 three, FFFF three and 10000 four. The NUL needs its length given, since a view made
  // from the bare literal would be empty.
  const Case kCases[] = {
      {0x00, std::string_view("\0", 1)},
      {0x7F, "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xD7FF, "\xED\x9F\xBF"},
      {0xD800, "\xED\xA0\x80"},
      {0xDFFF, "\xED\xBF\xBF"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(static_cast<uint32_t>(c.c));
    char buf[4];
    // EncodeUtf8 returns the end of what it wrote and adds no terminator, so the length comes from
    // the pointer difference; four bytes are the longest form.
    EXPECT_EQ(std::string_view(buf, static_cast<size_t>(EncodeUtf8(c.c, buf) - buf)), c.utf8);
    // Starts with a character already present to show that AppendUtf8 adds to the string and does
    // not replace it.
    std::string appended = "a";
    AppendUtf8(c.c, &appended);
    EXPECT_EQ(appended, "a" + std::string(c.utf8));
    const bool surrogate = c.c >= 0xD800 && c.c <= 0xDFFF;
    for (Utf8 form : {Utf8::kStrict, Utf8::kGeneralised}) {
      // Followed by another byte, which is not part of the sequence.
      const std::string text = std::string(c.utf8) + "z";
      char32_t decoded = 0;
      const size_t n = DecodeUtf8One(text, form, &decoded);
      if (surrogate && form == Utf8::kStrict) {
        // A result of 0 means refused. It cannot be mistaken for a decoded NUL, which reports a
        // length of 1.
        EXPECT_EQ(n, 0u);
      } else {
        EXPECT_EQ(n, c.utf8.size());
        EXPECT_EQ(decoded, c.c);
      }
    }
  }
  char32_t unused = 0;
  // Empty input is refused too, so a caller that steps by the returned length must treat 0 as a
  // stop.
  EXPECT_EQ(DecodeUtf8One("", Utf8::kGeneralised, &unused), 0u);
  EXPECT_EQ(DecodeUtf8One("\xF0\x9F\x98", Utf8::kGeneralised, &unused), 0u);  // cut short
  // A lead byte of F8 would begin a five-byte sequence, which even the generalised form does not
  // take.
  EXPECT_EQ(DecodeUtf8One("\xF8\x88\x80\x80\x80", Utf8::kGeneralised, &unused), 0u);
}

}  // namespace
}  // namespace quorvane::jet::testing
