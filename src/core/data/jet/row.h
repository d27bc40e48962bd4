// Rows on data pages: locating a row's bytes by (page, slot), following a moved row's pointer,
// and decoding a row into Values given the table's columns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_set>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/status.h"
#include "core/data/jet/table_definition.h"

namespace quorvane::jet {

// One entry of a page's row offset table, checked against the page.
struct RowEntry {
  uint16_t start = 0;  // row bytes are [start, end)
  uint16_t end = 0;
  bool deleted = false;  // 0x8000 (a deleted row, or a moved row's new data)
  bool moved = false;    // 0x4000 (the row's first 4 bytes point to its new data)
};

// Checks `page` is a data page and returns the number of slots in its row table.
// Corruption when the row count does not fit the page.
Status DataPageRowCount(std::span<const uint8_t> page, uint16_t* count);

// Whether `page` (a whole page) is a data page that table `tdef_page` owns.
bool IsDataPageOf(std::span<const uint8_t> page, uint32_t tdef_page);

// Decodes slot `slot` of data page `page` (page number `page_number`, for messages).
// Corruption when the slot is out of range or its bounds do not fit the page. A deleted slot
// (0xC000) may have zero length; others need start < end.
Status ReadRowEntry(std::span<const uint8_t> page, uint32_t page_number, uint16_t slot,
                    RowEntry* out);

// Why the slot's entry fails the checks of ReadRowEntry below (kept out of line: only a
// damaged page gets there).
Status BadRowEntry(std::span<const uint8_t> page, uint32_t page_number, uint16_t count,
                   uint16_t slot);

// The same for a caller that already has `count`, the page's row count from DataPageRowCount:
// a scan checks the page once, not once per row. Inline, as a scan calls it for every row.
inline Status ReadRowEntry(std::span<const uint8_t> page, uint32_t page_number, uint16_t count,
                           uint16_t slot, RowEntry* out) {
  if (slot < count) {
    const uint8_t* table = page.data() + kDataPageRowTableOffset;
    const uint16_t entry = LoadU16(table + 2 * slot);
    const size_t start = entry & kRowOffsetMask;
    const size_t end = slot == 0 ? kPageSize : (LoadU16(table + 2 * (slot - 1)) & kRowOffsetMask);
    const size_t table_end = kDataPageRowTableOffset + 2 * size_t{count};
    // A row lies between the end of the row table and the end of the page, after its successor.
    if (end <= kPageSize && start <= end && start >= table_end) {
      out->start = static_cast<uint16_t>(start);
      out->end = static_cast<uint16_t>(end);
      out->deleted = (entry & kRowDeletedFlag) != 0;
      out->moved = (entry & kRowMovedFlag) != 0;
      return Status::Ok();
    }
  }
  return BadRowEntry(page, page_number, count, slot);
}

// A row found by its location, its bytes resolved through at most one redirect.
struct LocatedRow {
  Page page;                       // holds the bytes below alive
  uint32_t data_page = 0;          // where the decoded bytes lie (redirect target if moved)
  uint16_t start = 0;              // offset of the row inside data_page
  std::span<const uint8_t> bytes;  // the row's bytes
  bool was_moved = false;
};

// Locates the live row at `location` of the table whose TDEF is `tdef_page`: the page must be
// a data page owned by it; a deleted slot is NotFound ("row is deleted"); a moved slot is
// followed once to a slot carrying 0x8000 on another data page of the same table (a second
// redirect, a self-reference, or a target without 0x8000 is Corruption).
Status LocateRow(PageFile& pages, uint32_t tdef_page, RowLocation location, LocatedRow* out);

// Resolves slot `slot` of page `page_number` whose entry carries 0x4000 and whose bytes are
// `header_row`: reads the pointer and checks the target as LocateRow does.
Status FollowMovedRow(PageFile& pages, uint32_t tdef_page, uint32_t page_number, uint16_t slot,
                      std::span<const uint8_t> header_row, LocatedRow* out);

// Where the null-mask bit of column slot `column_number` lies inside `row`: byte offset from
// the row's start and bit. Corruption when the row is too short for its mask; NotFound when
// column_number >= the row's ncols (the row has no bit for it: it was written before the
// column was added).
Status NullMaskBit(std::span<const uint8_t> row, uint16_t column_number, size_t* byte_offset,
                   uint8_t* bit);

// Decodes rows of one table. Long values are gathered through `pages`.
class RowDecoder {
 public:
  RowDecoder(PageFile& pages, const TableDefinition& definition);

  // Decodes one Value per column of the definition (in its order) into cells[0..n). A cell
  // that already holds a string or bytes keeps its capacity, so that a buffer reused for row
  // after row allocates only when a value outgrows it. On failure the cells hold a partial row;
  // the message names the column.
  Status Decode(std::span<const uint8_t> row, Value* cells);

 private:
  Status DecodeLongValue(const Column& column, std::span<const uint8_t> field, Value* out);

  PageFile& pages_;
  const TableDefinition& definition_;
  std::vector<uint8_t> scratch_;          // long-value chunks, reused between values
  std::unordered_set<uint32_t> visited_;  // rows of the current long-value chain
};

}  // namespace quorvane::jet
