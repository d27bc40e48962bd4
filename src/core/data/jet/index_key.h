// Index keys: the bytes by which a Jet 4.0 index entry sorts, built from a row's values exactly
// as Access writes them. Used by the index reader (to check every entry against its row) and by
// the builder (to write index trees). Pure functions; nothing here reads a file.
//
// A key is one segment per index column, in the index's column order, with nothing between
// segments. A segment starts with a flag byte:
//
//   value        ascending    descending
//   Null           00            FF        (the segment is this one byte)
//   not Null       7F            80        (the value's bytes follow)
//
// Value bytes by column type (big-endian throughout; "flip" = every bit inverted):
//
//   type                     ascending                              descending
//   yes/no                   true 00, false FF (never Null)         true FF, false 00
//   byte                     the byte                               flipped
//   integer, long,           the value, two's complement, with      that, flipped
//   currency (×10 000)       its top bit inverted
//   float, double, date      IEEE bits; if the sign bit is clear    the ascending bytes,
//   (date: days as double)   invert it, if set flip all bytes       flipped
//   decimal (numeric)        FF and the 16-byte magnitude; if       FF and the magnitude flipped;
//   (value × 10^scale)       negative: 00 and it flipped            if negative: 00, it unflipped
//                                                                   (so negatives come first)
//   GUID                     16 bytes in text order (the stored     segments flipped, see
//                            form has its first three groups        below
//                            little-endian), as binary below
//   binary                   8-byte segments, each followed by 09 (more follows) or, for the
//                            last, zero-padded and followed by its length 1..8; descending
//                            flips each segment's data and the last segment's length byte too
//   text, memo (General      the General sort codes of the first 255 characters, then 01,
//   sort order, 0x0409 v0)   then any extra codes; descending: all of it and a 00 flipped,
//                            then 00. See index_key.cc for the code table.
//
// An autonumber column is a long. OLE columns and text in any other sort order are not indexable
// here (NotSupported).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

// One column of an index, as its key encodes it.
struct IndexKeyColumn {
  uint8_t type = 0;  // a ColumnType code
  bool ascending = true;
  uint16_t sort_order = 0x0409;  // text and memo: the column's sort order (descriptor +11)
  uint8_t sort_version = 0;      // text and memo: descriptor +14; 0 = General as Access 2000
};

// The key form of table column `column` (its type, and for text its sort order from the
// descriptor), ascending or descending as the index's column slot says.
IndexKeyColumn KeyColumnOf(const Column& column, bool ascending);

// Appends the key segment of `value` in `column` to *key. `value` is what ReadTable gives for
// that column type (bool, int64_t, double, std::string UTF-8, Currency, DateTime, Guid,
// Numeric, Bytes, or Null). InvalidArgument when the value's kind does not fit the type or the
// number does not fit the column's size; NotSupported for a type or sort order with no key
// encoding here, and for text holding a character beyond U+FFFF (which has no General sort
// codes). On failure *key is left as it was.
[[nodiscard]] Status AppendIndexKey(const IndexKeyColumn& column, const Value& value,
                                    std::vector<uint8_t>* key);

// The whole key of a row: the segments of `values[i]` in `columns[i]`, in order.
// REQUIRES: columns.size() == values.size().
[[nodiscard]] Status EncodeIndexKey(std::span<const IndexKeyColumn> columns,
                                    std::span<const Value> values, std::vector<uint8_t>* key);

// Appends the row pointer that ends a leaf entry: the page as 3 big-endian bytes, then the slot.
// REQUIRES: page < 2^24.
void AppendIndexRowPointer(uint32_t page, uint8_t slot, std::vector<uint8_t>* entry);

}  // namespace quorvane::jet
