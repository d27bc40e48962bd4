// Hand-made Jet 4.0 files for the reader's tests: a minimal valid database (header, catalog
// with Id/Name/Type/Flags, usage maps) whose tables, rows and long-value pages a test lays out
// byte by byte, so that every column type and every damage can be shown without an Access file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane::jet::testing {

struct ColumnDef {
  std::string name;
  uint8_t type = 0;
  uint16_t number = 0;
  bool fixed = false;
  uint16_t fixed_offset = 0;  // fixed columns
  uint16_t var_index = 0;     // variable columns
  uint16_t length = 0;
  uint8_t precision = 0;
  uint8_t scale = 0;
};

// One field of a row: absent (null bit 0) or present with its stored bytes. For a boolean the
// presence is the value.
struct Field {
  bool present = false;
  std::vector<uint8_t> bytes;
};
inline Field Null() { return Field{}; }
inline Field Present(std::vector<uint8_t> bytes) { return Field{true, std::move(bytes)}; }

std::vector<uint8_t> Le16(uint16_t v);
std::vector<uint8_t> Le32(uint32_t v);
std::vector<uint8_t> Le64(uint64_t v);
std::vector<uint8_t> Ucs2(const std::u16string& s);
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts);

// Encodes a Jet 4.0 row of `columns` (fields in the same order). `ncols` defaults to the
// highest col_num + 1; `has_variable` says whether the table has variable columns.
std::vector<uint8_t> EncodeRow(const std::vector<ColumnDef>& columns,
                               const std::vector<Field>& fields, bool has_variable,
                               std::optional<uint16_t> ncols = std::nullopt);

// A row slot on a data page: its bytes and the flag bits of its row-table entry.
struct RawRow {
  std::vector<uint8_t> bytes;
  uint16_t flags = 0;  // 0x8000, 0x4000
};

class DbBuilder {
 public:
  DbBuilder();

  // Adds a table (TDEF on a new page) listed in the catalog as `name` with `flags`. Returns
  // its TDEF page. `indexes` lists the col_nums of each real index.
  uint32_t AddTable(const std::string& name, const std::vector<ColumnDef>& columns,
                    const std::vector<std::vector<uint16_t>>& indexes = {},
                    uint32_t catalog_flags = 0);
  // Adds a data page owned by `tdef` (listed in its usage map unless `listed` is false).
  uint32_t AddDataPage(uint32_t tdef, const std::vector<RawRow>& rows, bool listed = true);
  // Adds an LVAL page with these rows; row i is reached by pointer (page << 8) | i.
  uint32_t AddLvalPage(const std::vector<std::vector<uint8_t>>& rows);

  // The file: catalog rows and usage maps are written here.
  std::vector<uint8_t> Build() const;

  uint32_t page_count() const { return static_cast<uint32_t>(pages_.size()); }

 private:
  struct TableInfo {
    std::string name;
    uint32_t tdef = 0;
    uint32_t flags = 0;
    std::vector<ColumnDef> columns;
    std::vector<std::vector<uint16_t>> indexes;
    std::vector<uint32_t> data_pages;
  };
  uint32_t NewPage();
  std::vector<std::vector<uint8_t>> pages_;
  std::vector<TableInfo> tables_;
};

// Writes `rows` into a data page image owned by `owner` (packed down from the page end).
void FillDataPage(std::vector<uint8_t>* page, uint32_t owner, const std::vector<RawRow>& rows);

// The logical table definition of `columns` (single page, before splitting).
std::vector<uint8_t> EncodeTableDefinition(const std::vector<ColumnDef>& columns,
                                           const std::vector<std::vector<uint16_t>>& indexes,
                                           uint32_t owned_map, uint32_t free_map);

}  // namespace quorvane::jet::testing

namespace quorvane::jet::testing {

// A file with table "AllTypes": every column type Access 2000/2003 writes, over several rows
// (nulls, extremes, long values inline, on one LVAL row and chained over two pages, compressed
// text with mode switches), and nothing on which readers are known to differ (no moved rows,
// no deleted or added columns), so that independent readers must print it exactly alike.
std::vector<uint8_t> AllTypesDatabase();

}  // namespace quorvane::jet::testing
