// The builder's own parts, shared by its files (builder.cc and builder_*.cc): the layout of
// the tables and columns being written, the image of the file's pages, the row packer, and the
// steps that builder.cc's BuildDatabaseImage runs in order. Internal to the builder.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/builder.h"
#include "core/data/jet/builder_format.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/text.h"

namespace quorvane::jet::build {

inline std::string Quote(std::string_view s) { return "'" + std::string(s) + "'"; }

inline void PutU16(std::span<uint8_t> b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
inline void PutU32(std::span<uint8_t> b, size_t at, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline void PutU64(std::span<uint8_t> b, size_t at, uint64_t v) {
  for (size_t k = 0; k < 8; ++k) b[at + k] = static_cast<uint8_t>(v >> (8 * k));
}
inline void AppendU16(std::vector<uint8_t>* b, uint32_t v) {
  b->push_back(static_cast<uint8_t>(v));
  b->push_back(static_cast<uint8_t>(v >> 8));
}
inline void AppendU32(std::vector<uint8_t>* b, uint32_t v) {
  for (size_t k = 0; k < 4; ++k) b->push_back(static_cast<uint8_t>(v >> (8 * k)));
}
inline void AppendUcs2Name(std::vector<uint8_t>* b, const std::u16string& name) {
  AppendU16(b, static_cast<uint32_t>(name.size() * 2));
  for (char16_t u : name) AppendU16(b, u);
}

// A pg/row pointer: the row in the low byte, the page above it.
inline uint32_t RowPointer(uint32_t page, uint32_t row) { return (page << 8) | row; }

// ---- Layout of tables and columns (builder_layout.cc) ----------------------------------------

struct ColumnLayout {
  std::string name;
  std::u16string name16;
  uint8_t type = 0;
  uint8_t flags = kColumnFlagNullable;
  uint8_t ext_flags = 0;
  uint16_t number = 0;
  uint16_t var_index = 0;
  uint16_t fixed_offset = 0;
  uint16_t length = 0;     // stored bytes (text: 2 per character)
  uint16_t max_chars = 0;  // text only
  bool fixed = false;
  bool long_value = false;  // memo / OLE: has its own usage maps and LVAL pages
  // Set while laying out pages.
  std::vector<uint32_t> lval_pages;
  uint32_t owned_map = 0, free_map = 0;
};

// One real index and the logical index on it (a created file never shares a real index).
struct IndexLayout {
  std::string name;
  std::u16string name16;
  std::vector<size_t> columns;  // positions in the table's columns
  uint8_t flags = kIndexFlagAccess;
  bool primary = false;
  bool unique = false;
  bool ignore_nulls = false;
  // Set while laying out pages.
  uint32_t root = 0;
  std::vector<uint32_t> pages;
  uint32_t owned_map = 0;
  uint32_t distinct_keys = 0;
};

struct TableLayout {
  std::string name;
  std::u16string name16;
  bool system = false;  // table type 'S'
  // Laid out as Access lays out its own tables: descriptors, names and long-value maps in
  // alphabetical order of the names, and 0 in each descriptor's unknown word at +9.
  bool access_layout = false;
  std::vector<ColumnLayout> columns;  // col_num order
  uint16_t var_count = 0;
  uint16_t fixed_size = 0;
  const std::vector<std::vector<Value>>* rows = nullptr;
  // Set while laying out pages.
  uint32_t tdef_page = 0;
  uint32_t tdef_page_count = 1;
  std::vector<uint32_t> data_pages;
  uint32_t row_count = 0;
  uint32_t owned_map = 0, free_map = 0;
  std::vector<IndexLayout> indexes;    // real index order
  std::vector<uint32_t> row_pointers;  // pg/row of each row, in row order
};

inline bool LessIgnoringCase(std::string_view x, std::string_view y) {
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return std::tolower(static_cast<unsigned char>(p)) <
           std::tolower(static_cast<unsigned char>(q));
  });
}

bool IsFixed(ColumnType type);
// Assigns col_num, var index and fixed offset in declaration order, as Access does for a new
// table. Fixed columns record how many variable columns precede them, as Access also does.
// REQUIRES: each column's `fixed` and `length` are set.
void AssignSlots(TableLayout* t);
// MSysObjects, the catalog: the 17 columns of an Access-made one.
TableLayout CatalogLayout();
// The other system tables of an Access-made file: MSysACEs, MSysQueries and MSysRelationships
// at their customary TDEF pages 3, 4 and 5, then MSysAccessObjects.
std::vector<TableLayout> OtherSystemTables();

// ---- Checking the description (builder_check.cc) ---------------------------------------------

// The layouts of the user tables of `specs`, every name, value and index checked:
// InvalidArgument naming the table, row, column or index otherwise.
Status CheckTables(std::span<const TableSpec> specs, const BuildOptions& options,
                   std::vector<TableLayout>* out);

// ---- Pages ------------------------------------------------------------------------------------

class Image {
 public:
  uint32_t AddPage() {
    bytes_.resize(bytes_.size() + kPageSize);
    return page_count() - 1;
  }
  uint32_t page_count() const { return static_cast<uint32_t>(bytes_.size() / kPageSize); }
  std::span<uint8_t> Page(uint32_t n) { return {bytes_.data() + size_t{n} * kPageSize, kPageSize}; }
  std::vector<uint8_t>& bytes() { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Packs rows into data pages of one owner, from the page end downward, opening a new page
// when a row does not fit.
class RowPacker {
 public:
  RowPacker(Image* image, uint32_t owner) : image_(image), owner_(owner) {}

  struct Placed {
    uint32_t pointer;  // pg/row
    size_t offset;     // of the row's first byte in the image
  };

  // REQUIRES: row.size() <= kMaxRowSize.
  Placed Place(std::span<const uint8_t> row) {
    if (pages_.empty() || rows_ == build::kMaxBuiltRowsPerPage ||
        build::kDataHeaderSize + 2 * (rows_ + 1) + row.size() > bottom_) {
      OpenPage();
    }
    auto page = image_->Page(pages_.back());
    bottom_ -= row.size();
    std::copy(row.begin(), row.end(), page.begin() + static_cast<ptrdiff_t>(bottom_));
    PutU16(page, build::kDataHeaderSize + 2 * rows_, static_cast<uint32_t>(bottom_));
    ++rows_;
    PutU16(page, kDataPageRowCountOffset, static_cast<uint32_t>(rows_));
    PutU16(page, kDataPageFreeSpaceOffset,
           static_cast<uint32_t>(bottom_ - build::kDataHeaderSize - 2 * rows_));
    return {RowPointer(pages_.back(), static_cast<uint32_t>(rows_ - 1)),
            size_t{pages_.back()} * kPageSize + bottom_};
  }

  const std::vector<uint32_t>& pages() const { return pages_; }

 private:
  void OpenPage() {
    const uint32_t n = image_->AddPage();
    auto page = image_->Page(n);
    page[0] = kPageTypeData;
    page[kPageMarkOffset] = kPageMark;
    PutU32(page, kDataPageOwnerOffset, owner_);
    PutU16(page, kDataPageFreeSpaceOffset,
           static_cast<uint32_t>(kPageSize - build::kDataHeaderSize));
    pages_.push_back(n);
    rows_ = 0;
    bottom_ = kPageSize;
  }

  Image* image_;
  uint32_t owner_;
  std::vector<uint32_t> pages_;
  size_t rows_ = 0;
  size_t bottom_ = kPageSize;
};

// ---- Rows and usage maps (builder_rows.cc) ----------------------------------------------------

// Places the rows of `t` in data pages (memos in LVAL pages), recording where each row went.
Status WriteRows(TableLayout& t, std::span<const std::vector<Value>> rows, Image* image);
// Builds a usage-map row for `pages` (ascending): inline (type 0, 64 bitmap bytes from a start
// page that is a multiple of 8) while they span fewer than 512 pages, else a reference map
// (type 1) whose 0x05 pages are appended to the image.
std::vector<uint8_t> UsageMapRow(const std::vector<uint32_t>& pages, Image* image);
// The free-space map lists the pages that new rows would go to: the last page of each packer.
std::vector<uint32_t> LastPage(const std::vector<uint32_t>& pages);

// ---- Index trees (builder_index.cc) -----------------------------------------------------------

// Builds the tree of index `x` over the rows of `t` (placed already): the leaves in key order,
// then each node level over the one below, up to a single root page.
Status BuildIndex(const TableLayout& t, std::span<const std::vector<Value>> rows, IndexLayout* x,
                  Image* image);

// ---- Table definitions, header and global map (builder_tdef.cc) -------------------------------

// The definition as one logical buffer (continuation page headers not included).
std::vector<uint8_t> TdefBuffer(const TableLayout& t);
uint32_t TdefPageCount(size_t length);
// Spreads the definition over its pages: the first page holds the first 4096 bytes, each
// continuation an 8-byte header (type, 0x01, free bytes, next page) and the next 4088.
void WriteTdef(const TableLayout& t, Image* image);
void WriteHeader(double creation_date, std::span<uint8_t> page);
// InvalidArgument once the image, with the usage maps still to come, would pass kMaxPages.
Status CheckSize(const Image& image);
// Page 1: row 0 is the global map (a set bit = a free page; every page of the file is in use,
// every page past its end inside the map's range free), row 1 the second, empty map that every
// Access file has.
Status WriteGlobalMap(Image* image);

}  // namespace quorvane::jet::build
