// Hand-made Jet 4.0 files: see test_db.h.
#include "test_db.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "core/data/jet/header.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/page_format.h"

namespace quorvane::jet::testing {
namespace {

// Writes in place, low byte first. The buffer must already reach at + 2, because indexing does not
// grow it.
void Put16(std::vector<uint8_t>* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<uint8_t>(v);
  (*b)[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(std::vector<uint8_t>* b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i)
    (*b)[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
// The two vectors must be different objects, since inserting a vector's own range into itself is
// undefined.
void Append(std::vector<uint8_t>* b, const std::vector<uint8_t>& more) {
  b->insert(b->end(), more.begin(), more.end());
}

// Gives the bytes a fixed column takes in the row's fixed area, which EncodeRow uses to size that
// area. Type 0x01 takes none because its value is its bit in the null mask. Types without a case
// fall back to the declared length.
size_t FixedWidth(const ColumnDef& c) {
  switch (c.type) {
    case 0x01:
      return 0;
    case 0x02:
      return 1;
    case 0x03:
      return 2;
    case 0x04:
    case 0x06:
      return 4;
    case 0x05:
    case 0x07:
    case 0x08:
      return 8;
    case 0x0F:
      return 16;
    case 0x10:
      return 17;
    default:
      return c.length;
  }
}

// The catalog: Id (long, col 0, fixed 0), Name (text, col 1, var 0), Type (integer, col 2,
// fixed 4), Flags (long, col 3, fixed 6).
std::vector<ColumnDef> CatalogColumns() {
  return {
      {"Id", 0x04, 0, true, 0, 0, 4},
      {"Name", 0x0A, 1, false, 0, 0, 510},
      {"Type", 0x03, 2, true, 4, 0, 2},
      {"Flags", 0x04, 3, true, 6, 0, 4},
  };
}

// Builds a usage map whose bitmap has one bit per page, counted from page 0. Page 5 sets bit 5 of
// the first bitmap byte (0x20) and page 9 sets bit 1 of the second. The 64 bitmap bytes cover
// pages 0 to 511, so page numbers must stay below 512.
std::vector<uint8_t> InlineMap(const std::vector<uint32_t>& pages) {
  std::vector<uint8_t> map(kUsageMapInlineBitmapOffset + 64, 0);
  map[0] = kUsageMapInline;
  for (uint32_t p : pages)
    map[kUsageMapInlineBitmapOffset + p / 8] |= static_cast<uint8_t>(1u << (p % 8));
  return map;
}

}  // namespace

std::vector<uint8_t> Le16(uint16_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
}
std::vector<uint8_t> Le32(uint32_t v) {
  return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
          static_cast<uint8_t>(v >> 24)};
}
std::vector<uint8_t> Le64(uint64_t v) {
  std::vector<uint8_t> b = Le32(static_cast<uint32_t>(v));
  Append(&b, Le32(static_cast<uint32_t>(v >> 32)));
  return b;
}
// Writes each UTF-16 unit as two bytes, so a surrogate pair becomes four. No compression marker is
// added; callers that want compressed text spell out its bytes.
std::vector<uint8_t> Ucs2(const std::u16string& s) {
  std::vector<uint8_t> b;
  for (char16_t c : s) Append(&b, Le16(static_cast<uint16_t>(c)));
  return b;
}
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> b;
  for (const auto& p : parts) Append(&b, p);
  return b;
}

// Lays a row out as column count, fixed area, variable data, end-of-data offset, variable offsets
// in reverse, variable count, null mask. With the columns of the synthetic sweep file, the fixed
// area is 12 bytes, so T starts at 14; its 6 bytes put M at 20, and a 16-byte memo ends the data
// at 36. The trailer is then 36, 20, 14, 2 and one mask byte.
std::vector<uint8_t> EncodeRow(const std::vector<ColumnDef>& columns,
                               const std::vector<Field>& fields, bool has_variable,
                               std::optional<uint16_t> ncols_override) {
  uint16_t ncols = 0;
  size_t fixed_size = 0;
  size_t nvar = 0;
  for (const ColumnDef& c : columns) {
    // The count follows the highest column number, not the number of columns, so gaps in the
    // numbering still get mask bits.
    ncols = std::max<uint16_t>(ncols, static_cast<uint16_t>(c.number + 1));
    if (c.fixed)
      fixed_size = std::max(fixed_size, size_t{c.fixed_offset} + FixedWidth(c));
    else
      nvar = std::max(nvar, size_t{c.var_index} + 1);
  }
  // The override changes only the stored count and the mask width. The fixed and variable areas
  // keep the sizes taken from the columns.
  if (ncols_override) ncols = *ncols_override;
  std::vector<uint8_t> row = Le16(ncols);
  // Zero filling leaves an absent fixed column as zero bytes, so later columns keep their offsets.
  row.resize(2 + fixed_size, 0);
  std::vector<uint16_t> offsets(nvar, 0);
  std::vector<std::vector<uint8_t>> var_data(nvar);
  std::vector<uint8_t> mask(static_cast<size_t>((ncols + 7) / 8), 0);
  for (size_t i = 0; i < columns.size(); ++i) {
    const ColumnDef& c = columns[i];
    // Fields pair with columns by position, not by column number; too few fields make at() throw.
    const Field& f = fields.at(i);
    // A column numbered at or past an overridden count has no bit in the mask, and setting one
    // would write beyond it.
    if (f.present && c.number < ncols)
      mask[c.number / 8] |= static_cast<uint8_t>(1u << (c.number % 8));
    if (c.type == 0x01) continue;
    if (c.fixed) {
      if (f.present) std::copy(f.bytes.begin(), f.bytes.end(), row.begin() + 2 + c.fixed_offset);
    } else if (f.present) {
      var_data[c.var_index] = f.bytes;
    }
  }
  for (size_t k = 0; k < nvar; ++k) {
    // The offset is taken before the data is appended and counts from the start of the row,
    // including the two count bytes. An absent column therefore shares its offset with whatever
    // follows and reads as zero length.
    offsets[k] = static_cast<uint16_t>(row.size());
    Append(&row, var_data[k]);
  }
  if (has_variable) {
    uint16_t eod = static_cast<uint16_t>(row.size());
    Append(&row, Le16(eod));
    // Offsets are stored last column first, so the first variable column's offset sits right
    // before the variable count.
    for (size_t k = nvar; k > 0; --k) Append(&row, Le16(offsets[k - 1]));
    Append(&row, Le16(static_cast<uint16_t>(nvar)));
  }
  Append(&row, mask);
  return row;
}

// Discards the page's previous content, then places row 0 at the very end and each later row just
// below the one before, while the row table grows upward from the header.
void FillDataPage(std::vector<uint8_t>* page, uint32_t owner, const std::vector<RawRow>& rows) {
  page->assign(kPageSize, 0);
  (*page)[0] = kPageTypeData;
  (*page)[1] = 0x01;
  Put32(page, kDataPageOwnerOffset, owner);
  Put16(page, kDataPageRowCountOffset, static_cast<uint16_t>(rows.size()));
  size_t end = kPageSize;
  size_t used = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto& r = rows[i];
    // The room is measured down to the end of the whole row table, including entries not yet
    // written, so row bytes cannot run into later entries.
    if (r.bytes.size() > end - (kDataPageRowTableOffset + 2 * rows.size())) {
      throw std::length_error("rows do not fit the page");
    }
    size_t start = end - r.bytes.size();
    std::copy(r.bytes.begin(), r.bytes.end(), page->begin() + static_cast<ptrdiff_t>(start));
    // Row offsets fit in the low bits of the entry, which leaves 0x8000 and 0x4000 free for the
    // flags.
    Put16(page, kDataPageRowTableOffset + 2 * i, static_cast<uint16_t>(start | r.flags));
    end = start;
    used += r.bytes.size();
  }
  Put16(page, kDataPageFreeSpaceOffset,
        static_cast<uint16_t>(kPageSize - 14 - 2 * rows.size() - used));
}

// Appends the sections in a fixed sequence without storing their offsets: header, per-index
// entries, column descriptors, column names, real indexes, logical indexes, index names, end
// marker. A reader finds each section from the counts in the header, so the order and the counts
// must agree.
std::vector<uint8_t> EncodeTableDefinition(const std::vector<ColumnDef>& columns,
                                           const std::vector<std::vector<uint16_t>>& indexes,
                                           uint32_t owned_map, uint32_t free_map) {
  std::vector<uint8_t> d(kTdefRealIndexEntriesOffset, 0);
  d[0] = kPageTypeTableDefinition;
  d[1] = 0x01;
  Put32(&d, kTdefMagicOffset, kTdefMagic);
  d[kTdefTableTypeOffset] = 'N';
  uint16_t max_cols = 0, nvar = 0;
  for (const ColumnDef& c : columns) {
    max_cols = std::max<uint16_t>(max_cols, static_cast<uint16_t>(c.number + 1));
    if (!c.fixed) ++nvar;
  }
  Put16(&d, kTdefMaxColumnsOffset, max_cols);
  Put16(&d, kTdefVariableColumnCountOffset, nvar);
  Put16(&d, kTdefColumnCountOffset, static_cast<uint16_t>(columns.size()));
  Put32(&d, kTdefLogicalIndexCountOffset, static_cast<uint32_t>(indexes.size()));
  Put32(&d, kTdefRealIndexCountOffset, static_cast<uint32_t>(indexes.size()));
  Put32(&d, kTdefOwnedMapOffset, owned_map);
  Put32(&d, kTdefFreeMapOffset, free_map);
  for (size_t i = 0; i < indexes.size(); ++i) Append(&d, std::vector<uint8_t>(12, 0));
  for (const ColumnDef& c : columns) {
    std::vector<uint8_t> desc(kColumnDescriptorSize, 0);
    desc[kColumnTypeOffset] = c.type;
    Put32(&desc, 1, kTdefMagic);
    Put16(&desc, kColumnNumberOffset, c.number);
    Put16(&desc, kColumnVarIndexOffset, c.var_index);
    desc[kColumnPrecisionOffset] = c.precision;
    desc[kColumnScaleOffset] = c.scale;
    desc[kColumnFlagsOffset] = static_cast<uint8_t>((c.fixed ? 0x01 : 0) | 0x02);
    desc[kColumnExtFlagsOffset] = c.type == 0x0A || c.type == 0x0C ? 1 : 0;
    Put16(&desc, kColumnFixedOffsetOffset, c.fixed_offset);
    Put16(&desc, kColumnLengthOffset, c.length);
    Append(&d, desc);
  }
  for (const ColumnDef& c : columns) {
    // Each char is widened to one UTF-16 unit, so column names must be ASCII.
    std::u16string name(c.name.begin(), c.name.end());
    // The name length is in bytes, twice the number of characters.
    Append(&d, Le16(static_cast<uint16_t>(name.size() * 2)));
    Append(&d, Ucs2(name));
  }
  for (const auto& index : indexes) {
    std::vector<uint8_t> block(kRealIndexSize, 0);
    // Every slot is written, three bytes each: a column number and a byte set to 1. An index on
    // column 0 alone has 0 in the first slot and the no-column value in the rest; columns beyond
    // the last slot are dropped.
    for (size_t k = 0; k < kRealIndexColumnSlots; ++k) {
      uint16_t n = k < index.size() ? index[k] : kRealIndexNoColumn;
      Put16(&block, kRealIndexColumnsOffset + 3 * k, n);
      block[kRealIndexColumnsOffset + 3 * k + 2] = 1;
    }
    Append(&d, block);
  }
  // Logical index i refers to real index i, which is why both header counts are the same.
  for (size_t i = 0; i < indexes.size(); ++i) {
    std::vector<uint8_t> block(kLogicalIndexSize, 0);
    Put32(&block, 0, kTdefMagic);
    Put32(&block, 4, static_cast<uint32_t>(i));
    Put32(&block, 8, static_cast<uint32_t>(i));
    Append(&d, block);
  }
  for (size_t i = 0; i < indexes.size(); ++i) {
    Append(&d, Le16(4));
    Append(&d, Ucs2(u"ix"));
  }
  Append(&d, Le16(kLongValueMapEnd));
  // The length is patched in last because it is known only once every section has been appended.
  Put32(&d, kTdefLengthOffset, static_cast<uint32_t>(d.size()));
  return d;
}

DbBuilder::DbBuilder() {
  // Reserves header, usage maps, catalog definition and catalog rows as pages 0 to 3, so the first
  // AddTable gets page 4. This comes before the reference to page 0 is taken, because growing
  // pages_ can move its elements.
  for (int i = 0; i < 4; ++i) NewPage();
  // Page 0: a Jet 4.0 header with nothing masked (all-zero plain text, creation date 0).
  std::vector<uint8_t>& h = pages_[0];
  h[1] = 0x01;
  std::memcpy(h.data() + kHeaderEngineNameOffset, kJetEngineName, sizeof kJetEngineName);
  h[kHeaderVersionOffset] = kVersionJet4;
  const auto& mask = HeaderMask();
  // Masking is an XOR, so storing the mask itself makes the header unmask to zeros.
  for (size_t i = 0; i < kHeaderMaskedSize; ++i) h[kHeaderMaskedOffset + i] = mask[i];
  // Registering the catalog as an ordinary table lets Build give it a definition, maps and its own
  // catalog row like the others.
  tables_.push_back(
      TableInfo{"MSysObjects", kCatalogDefinitionPage, 0x80000000u, CatalogColumns(), {}, {3}});
}

uint32_t DbBuilder::NewPage() {
  pages_.emplace_back(kPageSize, 0);
  return static_cast<uint32_t>(pages_.size() - 1);
}

// Only reserves the page and remembers the description; the definition is encoded in Build, once
// the table's data pages are known.
uint32_t DbBuilder::AddTable(const std::string& name, const std::vector<ColumnDef>& columns,
                             const std::vector<std::vector<uint16_t>>& indexes,
                             uint32_t catalog_flags) {
  uint32_t tdef = NewPage();
  tables_.push_back(TableInfo{name, tdef, catalog_flags, columns, indexes, {}});
  return tdef;
}

// The rows are encoded at once, but the usage map entry waits for Build. A tdef that matches no
// added table still yields a page, listed nowhere.
uint32_t DbBuilder::AddDataPage(uint32_t tdef, const std::vector<RawRow>& rows, bool listed) {
  uint32_t page = NewPage();
  FillDataPage(&pages_[page], tdef, rows);
  if (listed) {
    for (TableInfo& t : tables_) {
      if (t.tdef == tdef) t.data_pages.push_back(page);
    }
  }
  return page;
}

// The page carries the LVAL owner value instead of a table's page and enters no usage map, so only
// long-value pointers lead to it.
uint32_t DbBuilder::AddLvalPage(const std::vector<std::vector<uint8_t>>& rows) {
  uint32_t page = NewPage();
  std::vector<RawRow> raw;
  for (const auto& r : rows) raw.push_back(RawRow{r, 0});
  FillDataPage(&pages_[page], kLvalOwner, raw);
  return page;
}

// Works on a copy of the pages, so the builder can be extended and built again.
std::vector<uint8_t> DbBuilder::Build() const {
  std::vector<std::vector<uint8_t>> pages = pages_;
  // Page 1 holds every usage map (row 2i: table i's owned pages, 2i+1: its free pages).
  std::vector<RawRow> maps;
  std::vector<RawRow> catalog_rows;
  const std::vector<ColumnDef> catalog = CatalogColumns();
  for (size_t i = 0; i < tables_.size(); ++i) {
    const TableInfo& t = tables_[i];
    maps.push_back(RawRow{InlineMap(t.data_pages), 0});
    maps.push_back(RawRow{InlineMap({}), 0});
    std::u16string name(t.name.begin(), t.name.end());
    catalog_rows.push_back(RawRow{EncodeRow(catalog,
                                            {Present(Le32(t.tdef)), Present(Ucs2(name)),
                                             Present(Le16(1)), Present(Le32(t.flags))},
                                            true),
                                  0});
  }
  FillDataPage(&pages[1], 0, maps);
  FillDataPage(&pages[3], kCatalogDefinitionPage, catalog_rows);
  for (size_t i = 0; i < tables_.size(); ++i) {
    const TableInfo& t = tables_[i];
    // Map pointers are (page << 8) | row on page 1: table 1 gets 0x102 for its owned pages and
    // 0x103 for its free pages.
    uint32_t owned = (1u << 8) | static_cast<uint32_t>(2 * i);
    std::vector<uint8_t> def = EncodeTableDefinition(t.columns, t.indexes, owned, owned + 1);
    if (def.size() > kPageSize) throw std::length_error("table definition needs two pages");
    std::copy(def.begin(), def.end(), pages[t.tdef].begin());
  }
  std::vector<uint8_t> file;
  for (const auto& p : pages) Append(&file, p);
  return file;
}

}  // namespace quorvane::jet::testing

namespace quorvane::jet::testing {

std::vector<uint8_t> AllTypesDatabase() {
  // clang-format off
  const std::vector<ColumnDef> cols = {
    {"ID",  0x04, 0,  true,  0,  0, 4},
    {"B",   0x02, 1,  true,  4,  0, 1},
    {"I",   0x03, 2,  true,  5,  0, 2},
    {"S",   0x06, 3,  true,  7,  0, 4},
    {"D",   0x07, 4,  true,  11, 0, 8},
    {"C",   0x05, 5,  true,  19, 0, 8},
    {"DT",  0x08, 6,  true,  27, 0, 8},
    {"Y",   0x01, 7,  true,  0,  0, 1},
    {"G",   0x0F, 8,  true,  35, 0, 16},
    {"N",   0x10, 9,  true,  51, 0, 17, 18, 4},
    {"N0",  0x10, 10, true,  68, 0, 17, 10, 0},
    {"T",   0x0A, 11, false, 0,  0, 100},
    {"M",   0x0C, 12, false, 0,  1, 0},
    {"O",   0x0B, 13, false, 0,  2, 0},
    {"BIN", 0x09, 14, false, 0,  3, 50},
  };
  // clang-format on
  const auto f32 = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return Le32(u);
  };
  const auto f64 = [](double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    return Le64(u);
  };
  // A sign byte, then four 32-bit words with the most significant first, each little-endian: 17
  // bytes in all. With w3 = 5 and scale 4 the value is 0.0005.
  const auto numeric = [](uint8_t sign, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3) {
    return Concat({{sign}, Le32(w0), Le32(w1), Le32(w2), Le32(w3)});
  };
  // Builds the 12-byte long-value header, with the kind in the top byte of the length. Kind 0x80
  // is followed by its data inline, 0x40 points to one LVAL row, and 0x00 points to the first row
  // of a chain.
  const auto lv = [](uint8_t kind, uint32_t length, uint32_t pointer, std::vector<uint8_t> data) {
    return Concat({Le32(length | (uint32_t{kind} << 24)), Le32(pointer), Le32(0), data});
  };
  DbBuilder b;
  uint32_t tdef = b.AddTable("AllTypes", cols);
  // The rows need these page numbers before the pages exist, so exactly one data page and then the
  // two LVAL pages must be added, in that order.
  const uint32_t kLval1 = tdef + 2, kLval2 = tdef + 3;  // after the one data page
  std::vector<uint8_t> long_text = {0xFF, 0xFE};
  // The bytes run from 0x21 to 0x7A and are never zero, since a zero would switch the compressed
  // text to two-byte mode.
  for (int i = 0; i < 5000; ++i) long_text.push_back(static_cast<uint8_t>(i % 90 + 0x21));
  long_text.insert(long_text.end(), {0, 0x3A, 0x04, 0x41, 0x04, 0, '!'});  // Cyrillic, then back
  // The text is 5009 bytes, too long for one page. The first 3000 share a page with the 700 OLE
  // bytes, and the other 2009 go to the next.
  std::vector<uint8_t> part1(long_text.begin(), long_text.begin() + 3000);
  std::vector<uint8_t> part2(long_text.begin() + 3000, long_text.end());
  std::vector<uint8_t> ole(700);
  for (size_t i = 0; i < ole.size(); ++i) ole[i] = static_cast<uint8_t>(i * 13);
  std::vector<RawRow> rows;
  rows.push_back({EncodeRow(
      cols,
      {Present(Le32(1)), Present({255}), Present(Le16(0x8000)), Present(f32(0.1f)),
       Present(f64(-1.5e-7)), Present(Le64(0x8000000000000000ull)), Present(f64(-1.25)),
       Present({}),
       Present({0x67, 0x45, 0x23, 0x01, 0xab, 0x89, 0xef, 0xcd, 0x01, 0x23, 0x45, 0x67, 0x89, 0xab,
                0xcd, 0xef}),
       Present(numeric(0x80, 0, 0x42, 0xed123b0b, 0xd8201bb2)), Present(numeric(0, 0, 0, 0, 42)),
       Present({0xFF, 0xFE, 'q', '"', '\\', 0x0A, 0xE9, 0, 0x3D, 0xD8, 0x00, 0xDE, 0x00, 0xD8}),
       Present(lv(0x80, 8, 0, Ucs2(u"a\tb\u00e9"))), Present(lv(0x40, 700, kLval1 << 8, {})),
       Present({0x00, 0x7F, 0xFF})},
      true)});
  // Covers the opposite extremes, plus text without the compression marker and present but empty
  // values beside real nulls. The memo's length counts the text alone, not the next-row pointers
  // in its chain.
  rows.push_back({EncodeRow(
      cols,
      {Present(Le32(static_cast<uint32_t>(-2147483647 - 1))), Present({0}), Present(Le16(32767)),
       Present(f32(-3.4e38f)), Present(f64(1e21)), Present(Le64(35000)), Present(f64(45351.5733)),
       Null(), Null(), Present(numeric(0, 0, 0, 0, 5)), Present(numeric(0x80, 0, 0, 0, 0)),
       Present(Ucs2(u"\u03a9 plain \u00fc")),
       Present(lv(0x00, static_cast<uint32_t>(long_text.size()), kLval1 << 8 | 1, {})),
       Present(lv(0x80, 0, 0, {})), Present({})},
      true)});
  std::vector<Field> nulls(cols.size());
  rows.push_back({EncodeRow(cols, nulls, true)});
  b.AddDataPage(tdef, rows);
  // Row 0 holds the OLE bytes bare, while row 1 starts with a pointer to row 0 of the second page,
  // as only chained rows carry one. The zero pointer on that page ends the chain.
  b.AddLvalPage({ole, Concat({Le32(kLval2 << 8), part1})});
  b.AddLvalPage({Concat({Le32(0), part2})});
  return b.Build();
}

}  // namespace quorvane::jet::testing
