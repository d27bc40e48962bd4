// Rows: see row.h.
#include "core/data/jet/row.h"

#include <cstring>
#include <string>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/text.h"

namespace quorvane::jet {
namespace {

// Turns a row's address into its bytes, and those bytes into typed column values. A slot's entry
// in the page's row table gives the row's span, LocateRow follows at most one redirect to moved
// data, and RowDecoder::Decode then splits the span into cells using the table definition. Memo
// and OLE cells may lead back to PageFile for further rows on other pages. Spans point into page
// buffers, so a located row carries its Page handle along with its bytes. Positions read from the
// page are checked before use, and damage is reported as Corruption.
std::string Where(uint32_t page, uint16_t slot) {
  return "data page " + std::to_string(page) + ", row " + std::to_string(slot);
}

// Stored size of a fixed column of a known type; other types use the descriptor's length.
size_t FixedSize(const Column& c) {
  // The type's own size wins over the descriptor: a kLong is 4 bytes whatever c.length says, while
  // a fixed text column with length 20 takes 20.
  return FixedValueSize(static_cast<ColumnType>(c.type)).value_or(c.length);
}

// Copies the bits with memcpy because reading the bytes through a double pointer would break
// aliasing and alignment rules.
double LoadDouble(const uint8_t* p) {
  uint64_t bits = LoadU64(p);
  double d;
  std::memcpy(&d, &bits, sizeof d);
  return d;
}

// The string held by `v`, emptied but with its capacity kept, so that a Value reused row after
// row does not allocate again.
std::string& ReuseString(Value& v) {
  if (auto* s = std::get_if<std::string>(&v)) {
    s->clear();
    return *s;
  }
  // Replaces whatever other alternative was held. A cell that was Null for the previous row
  // therefore starts with a new string and no kept capacity.
  return v.emplace<std::string>();
}

// The same reuse for binary cells: the vector's capacity survives from row to row as long as the
// cell keeps holding Bytes.
Bytes& ReuseBytes(Value& v) {
  if (auto* b = std::get_if<Bytes>(&v)) {
    b->clear();
    return *b;
  }
  return v.emplace<Bytes>();
}

// Decodes a value of column `c` from `b` (a fixed column's FixedSize bytes, or a variable
// column's bytes) into `out`. False when `b` is too short for the type.
bool DecodeScalar(const Column& c, std::span<const uint8_t> b, Value& out) {
  // May be null when `b` is empty, so each fixed-size case tests the size before it reads through
  // `p`.
  const uint8_t* p = b.data();
  switch (static_cast<ColumnType>(c.type)) {
    case ColumnType::kByte:
      if (b.size() < 1) return false;
      out = int64_t{p[0]};
      return true;
    case ColumnType::kInteger:
      if (b.size() < 2) return false;
      // The cast to int16_t has to come before widening so that the sign is kept: stored 0xFFFF
      // becomes -1, not 65535.
      out = int64_t{static_cast<int16_t>(LoadU16(p))};
      return true;
    case ColumnType::kLong:
      if (b.size() < 4) return false;
      // Sign-extended in the same way: 0xFFFFFFFF becomes -1.
      out = int64_t{static_cast<int32_t>(LoadU32(p))};
      return true;
    case ColumnType::kFloat: {
      if (b.size() < 4) return false;
      uint32_t bits = LoadU32(p);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      out = static_cast<double>(f);
      return true;
    }
    case ColumnType::kDouble:
      if (b.size() < 8) return false;
      out = LoadDouble(p);
      return true;
    case ColumnType::kCurrency:
      if (b.size() < 8) return false;
      out = Currency{static_cast<int64_t>(LoadU64(p))};
      return true;
    case ColumnType::kDateTime:
      if (b.size() < 8) return false;
      out = DateTime{LoadDouble(p)};
      return true;
    case ColumnType::kRepId: {
      if (b.size() < kGuidSize) return false;
      Guid g;
      std::memcpy(g.bytes.data(), p, kGuidSize);
      out = g;
      return true;
    }
    case ColumnType::kNumeric: {
      if (b.size() < kNumericSize) return false;
      Numeric n;
      // The top bit of byte 0 is the sign. The magnitude follows as four 32-bit words at offsets
      // 1, 5, 9 and 13, which ends exactly at the 17 bytes checked above.
      n.negative = (p[0] & 0x80) != 0;
      for (size_t k = 0; k < 4; ++k) n.magnitude[k] = LoadU32(p + 1 + 4 * k);
      out = n;
      return true;
    }
    case ColumnType::kText:
      // Text has no minimum size, so an empty field is accepted and this case cannot fail.
      AppendStoredText(b, &ReuseString(out));
      return true;
    default: {
      // Binary and unknown types keep their stored bytes.
      Bytes& bytes = ReuseBytes(out);
      bytes.assign(b.begin(), b.end());
      return true;
    }
  }
}

}  // namespace

// `*count` is written only on success. The limit is (4096 - 14) / 2 = 2041, so a count of 2041
// passes and 2042 is refused.
Status DataPageRowCount(std::span<const uint8_t> page, uint16_t* count) {
  // The size test comes first: it makes both page[0] and the 2-byte count at offset 12 readable.
  if (page.size() < kDataPageRowTableOffset || page[0] != kPageTypeData) {
    return Status::Corruption("not a data page");
  }
  uint16_t n = LoadU16(page.data() + kDataPageRowCountOffset);
  // The row table must leave room for at least the rows' first bytes.
  if (n > kMaxRowsPerPage) {
    return Status::Corruption("row count " + std::to_string(n) + " does not fit the page");
  }
  *count = n;
  return Status::Ok();
}

// For single lookups: fetches and checks the row count itself, then hands over to the overload
// that takes a known count. The page number is added here because DataPageRowCount does not know
// it.
Status ReadRowEntry(std::span<const uint8_t> page, uint32_t page_number, uint16_t slot,
                    RowEntry* out) {
  uint16_t count = 0;
  Status s = DataPageRowCount(page, &count);
  if (!s.ok())
    return Status::Corruption("page " + std::to_string(page_number) + ": " + s.message());
  return ReadRowEntry(page, page_number, count, slot, out);
}

// Works out why an entry was rejected, and is meant only for entries already known to be bad: it
// has no success path, and its last return is reached by elimination.
Status BadRowEntry(std::span<const uint8_t> page, uint32_t page_number, uint16_t count,
                   uint16_t slot) {
  // Must precede the table reads below, since a slot at or past the count has no entry to look at.
  if (slot >= count) {
    return Status::Corruption(Where(page_number, slot) + " does not exist (the page has " +
                              std::to_string(count) + " rows)");
  }
  const uint8_t* table = page.data() + kDataPageRowTableOffset;
  const size_t start = LoadU16(table + 2 * slot) & kRowOffsetMask;
  // Rows are packed downwards from the page's end, so a row ends where the previous slot's row
  // starts. With entries 0x0F9C and 0x8F38, slot 0 spans 3996 to 4096 and slot 1, its flag masked
  // off, spans 3896 to 3996.
  const size_t end = slot == 0 ? kPageSize : (LoadU16(table + 2 * (slot - 1)) & kRowOffsetMask);
  // The 13-bit mask lets an offset reach 8191, beyond the 4096-byte page, so the end needs its own
  // test.
  if (end > kPageSize || start > end) {
    return Status::Corruption(Where(page_number, slot) + " runs past the end of the page");
  }
  return Status::Corruption(Where(page_number, slot) + " overlaps the page's row table");
}

// Expects a whole page, as ReadPage delivers; the length is not tested here. LVAL pages share the
// page type but carry another owner value, so they do not match a table.
bool IsDataPageOf(std::span<const uint8_t> page, uint32_t tdef_page) {
  return page[0] == kPageTypeData && LoadU32(page.data() + kDataPageOwnerOffset) == tdef_page;
}

namespace {

// Checks that `page` is a data page of table `tdef_page`.
Status CheckOwnedDataPage(std::span<const uint8_t> page, uint32_t number, uint32_t tdef_page) {
  if (!IsDataPageOf(page, tdef_page)) {
    return Status::Corruption("page " + std::to_string(number) +
                              " is not a data page of this table");
  }
  return Status::Ok();
}

}  // namespace

// Shared by LocateRow and the scan: resolves a slot whose entry carries 0x4000.
Status FollowMovedRow(PageFile& pages, uint32_t tdef_page, uint32_t page_number, uint16_t slot,
                      std::span<const uint8_t> header_row, LocatedRow* out) {
  uint32_t pointer = 0;
  // Only the first 4 bytes of the old row matter; anything after them is left over and ignored.
  if (!ReadU32At(header_row, 0, &pointer)) {
    return Status::Corruption(Where(page_number, slot) +
                              " is marked moved but is too short to hold its new address");
  }
  // The slot is the low byte: pointer 0x00012305 means page 0x123 (291), slot 5.
  uint32_t target_page = PointerPage(pointer);
  uint16_t target_slot = PointerSlot(pointer);
  // Catches the one-step loop with a clear message. Longer loops cannot arise, because a target
  // that is itself moved is refused below and only one hop is taken.
  if (target_page == page_number && target_slot == slot) {
    return Status::Corruption(Where(page_number, slot) + " is moved onto itself");
  }
  Page page;
  Status s = pages.ReadPage(target_page, &page);
  if (!s.ok()) return s.WithContext(Where(page_number, slot) + " moved");
  s = CheckOwnedDataPage(page.bytes(), target_page, tdef_page);
  if (!s.ok()) return s.WithContext(Where(page_number, slot) + " moved");
  RowEntry e;
  s = ReadRowEntry(page.bytes(), target_page, target_slot, &e);
  if (!s.ok()) return s.WithContext(Where(page_number, slot) + " moved");
  // The new data is marked 0x8000 so that scans skip it; a target that is itself moved would
  // chain redirects, which Jet never writes.
  if (!e.deleted || e.moved) {
    return Status::Corruption(Where(page_number, slot) + " is moved to " +
                              Where(target_page, target_slot) + ", which is not moved row data");
  }
  // Row data needs at least its column count, so a zero-length target is refused before anything
  // is handed out.
  if (e.start == e.end) {
    return Status::Corruption(Where(target_page, target_slot) + " is empty");
  }
  // These describe where the bytes really lie, not the slot that was asked for. `out` is first
  // touched here, so a failure leaves it as it was.
  out->data_page = target_page;
  out->start = e.start;
  // Taken before the handle is moved on the next line, which would leave `page` empty. Moving the
  // handle does not move the buffer, so the span stays valid for as long as out->page is held.
  out->bytes = page.bytes().subspan(e.start, e.end - e.start);
  out->page = std::move(page);
  out->was_moved = true;
  return Status::Ok();
}

// Resolves a page and slot to the row's current bytes. The page must belong to `tdef_page`, so an
// address from another table fails instead of yielding foreign data. `out` is filled only on
// success.
Status LocateRow(PageFile& pages, uint32_t tdef_page, RowLocation location, LocatedRow* out) {
  Page page;
  Status s = pages.ReadPage(location.page, &page);
  if (!s.ok()) return s;
  s = CheckOwnedDataPage(page.bytes(), location.page, tdef_page);
  if (!s.ok()) return s;
  RowEntry e;
  s = ReadRowEntry(page.bytes(), location.page, location.slot, &e);
  if (!s.ok()) return s;
  // NotFound rather than Corruption lets a caller tell a deleted row from damage. Relocated data
  // also carries the deleted flag, so asking for it by its new address gives NotFound; it is
  // reached through its original slot.
  if (e.deleted) {
    return Status::NotFound(Where(location.page, location.slot) + " is deleted");
  }
  if (e.start == e.end) {
    return Status::Corruption(Where(location.page, location.slot) + " is empty");
  }
  std::span<const uint8_t> bytes = page.bytes().subspan(e.start, e.end - e.start);
  // `bytes` points into the local `page`, which stays alive until this call returns.
  if (e.moved) {
    return FollowMovedRow(pages, tdef_page, location.page, location.slot, bytes, out);
  }
  out->data_page = location.page;
  out->start = e.start;
  out->bytes = bytes;
  out->page = std::move(page);
  out->was_moved = false;
  return Status::Ok();
}

// Finds the mask bit of a column slot. `*byte_offset` counts from the start of the row and `*bit`
// is a bit index from 0 to 7, not a mask. In a 40-byte row with 10 slots the mask takes 2 bytes,
// so column 9 is at byte 40 - 2 + 1 = 39, bit 1.
Status NullMaskBit(std::span<const uint8_t> row, uint16_t column_number, size_t* byte_offset,
                   uint8_t* bit) {
  uint16_t ncols = 0;
  if (!ReadU16At(row, 0, &ncols)) return Status::Corruption("row is too short for its header");
  size_t nmask = (size_t{ncols} + 7) / 8;
  if (nmask + kRowColumnCountSize > row.size()) {
    return Status::Corruption("row is too short for its null mask");
  }
  // A row can have fewer slots than the table has columns, so this is NotFound, not damage.
  if (column_number >= ncols) {
    return Status::NotFound("row has no slot for column " + std::to_string(column_number));
  }
  *byte_offset = row.size() - nmask + column_number / 8;
  *bit = static_cast<uint8_t>(column_number % 8);
  return Status::Ok();
}

RowDecoder::RowDecoder(PageFile& pages, const TableDefinition& definition)
    : pages_(pages), definition_(definition) {}

// Fills one cell per entry of definition_.columns, in that order, so `cells` must have room for
// them all. After a failure, cells before the bad column already hold this row's values. Long
// values use buffers kept in the decoder, so one decoder must not run two calls at once.
Status RowDecoder::Decode(std::span<const uint8_t> row, Value* cells) {
  const auto fail = [](const Column& c, const char* what) {
    return Status::Corruption("column " + c.name + ": " + what);
  };
  const size_t size = row.size();
  const uint8_t* p = row.data();
  if (size < kRowColumnCountSize) {
    return Status::Corruption("row is too short for its header");
  }
  const size_t ncols = LoadU16(p);
  const size_t nmask = (ncols + 7) / 8;
  // The mask ends the row, after the 2-byte column count.
  if (nmask + kRowColumnCountSize > size) {
    return Status::Corruption("row is too short for its null mask");
  }
  const uint8_t* mask = p + size - nmask;
  size_t nvar = 0;
  size_t fixed_end = size - nmask;     // limit of the fixed area and variable data
  const uint8_t* var_table = nullptr;  // entry k at var_table - 2k
  // The definition decides whether the row has this table; nothing in the row itself says so.
  // Without it, `nvar` stays 0 and the fixed area may run up to the mask.
  if (definition_.has_variable_columns()) {
    // nvar, then nvar + 1 offsets (the last one is eod), all before the mask.
    if (nmask + kRowColumnCountSize + 2 > size) {
      return Status::Corruption("row is too short for its variable-column count");
    }
    nvar = LoadU16(p + size - nmask - 2);
    // Adds up nvar offsets, eod, nvar itself, the mask and the column count, all of which must fit
    // in the row before any offset is read.
    if (uint64_t{nvar} * 2 + 2 + 2 + nmask + kRowColumnCountSize > size) {
      return Status::Corruption("row's variable-column table runs past the start of the row");
    }
    var_table = p + size - nmask - 4;
    // In a 60-byte row with 10 slots and nvar = 3, the mask starts at 58, nvar is at 56, entries 0
    // to 2 are at 54, 52 and 50, and eod is at 48, which is also `fixed_end`.
    fixed_end = size - nmask - 2 - 2 * (nvar + 1);
  }
  Value* out = cells;
  for (const Column& c : definition_.columns) {
    Value& v = *out++;
    // The slot number, not the position in `columns`: deleted columns still take up slots, so the
    // two can differ.
    const size_t n = c.number;
    const bool in_row = n < ncols;
    // `in_row` guards the mask read; for a slot the row lacks, the byte index could lie past the
    // row's end.
    const bool bit = in_row && ((mask[n / 8] >> (n % 8)) & 1) != 0;
    // Handled before the null test because the bit is the value. A Yes/No cell is thus never Null,
    // and reads false in a row that has no slot for it.
    if (c.type == static_cast<uint8_t>(ColumnType::kBoolean)) {
      v = bit;
      continue;
    }
    if (!bit) {
      v = Null{};
      continue;
    }
    if (c.fixed()) {
      const size_t width = FixedSize(c);
      const size_t offset = kRowFixedAreaOffset + size_t{c.fixed_offset};
      // A fixed column lies inside the fixed area, before the variable data's table.
      if (!InBounds(fixed_end, offset, width)) return fail(c, "runs past the end of the row");
      std::span<const uint8_t> field = row.subspan(offset, width);
      // These types have no built-in size, so `width` came from the descriptor, and the field must
      // hold a long-value header rather than a plain scalar.
      if (c.type == static_cast<uint8_t>(ColumnType::kMemo) ||
          c.type == static_cast<uint8_t>(ColumnType::kOle)) {
        Status s = DecodeLongValue(c, field, &v);
        if (!s.ok()) return fail(c, s.message().c_str());
      } else if (!DecodeScalar(c, field, v)) {
        return fail(c, "is too short for its type");
      }
      continue;
    }
    if (c.var_index >= nvar) {  // written before the column was added
      v = Null{};
      continue;
    }
    const size_t k = c.var_index;
    const size_t start = LoadU16(var_table - 2 * k);
    // A column's data ends where the next one's starts. Since k < nvar, entry k + 1 exists, and
    // for the last column it is eod. Offsets 12 and 20 give column 0 the 8 bytes from 12 to 19.
    const size_t end = LoadU16(var_table - 2 * (k + 1));
    // Variable data lies between the fixed area's start and the offset table.
    if (start > end || end > fixed_end || start < kRowColumnCountSize) {
      return fail(c, "has a variable-data offset outside the row");
    }
    std::span<const uint8_t> field = row.subspan(start, end - start);
    switch (static_cast<ColumnType>(c.type)) {
      case ColumnType::kMemo:
      case ColumnType::kOle: {
        Status s = DecodeLongValue(c, field, &v);
        if (!s.ok()) return fail(c, s.message().c_str());
        break;
      }
      case ColumnType::kText:  // the most common variable column, decoded without a detour
        AppendStoredText(field, &ReuseString(v));
        break;
      case ColumnType::kBinary:
        // The result can be ignored: binary falls into DecodeScalar's default case, which accepts
        // any length.
        DecodeScalar(c, field, v);
        break;
      default:
        if (!DecodeScalar(c, field, v)) return fail(c, "is too short for its type");
        break;
    }
  }
  return Status::Ok();
}

// Reads a memo or OLE value stored inline, in one LVAL row or across a chain of them. `*out` is
// written only once the whole value is at hand, so a broken chain leaves no partial value in it.
Status RowDecoder::DecodeLongValue(const Column& c, std::span<const uint8_t> field, Value* out) {
  const bool is_text = c.type == static_cast<uint8_t>(ColumnType::kMemo);
  const auto emit = [&](std::span<const uint8_t> data) {
    if (is_text) {
      AppendStoredText(data, &ReuseString(*out));
    } else {
      ReuseBytes(*out).assign(data.begin(), data.end());
    }
  };
  // A present but empty field is an empty value, distinct from Null, which the mask bit has
  // already ruled out.
  if (field.empty()) {
    emit({});
    return Status::Ok();
  }
  if (field.size() < kLongValueHeaderSize) {
    return Status::Corruption("long value is shorter than its 12-byte header");
  }
  // The first word holds both parts: 0x80000064 is an inline value of 100 bytes.
  const uint32_t kind = LoadU32(field.data()) & kLongValueKindMask;
  const size_t length = LoadU32(field.data()) & kLongValueLengthMask;
  const uint32_t pointer = LoadU32(field.data() + kLongValuePointerOffset);
  if (kind == kLongValueInline) {
    // The subtraction cannot wrap, because the header size was checked above.
    if (length > field.size() - kLongValueHeaderSize) {
      return Status::Corruption("inline long value of " + std::to_string(length) +
                                " bytes runs past the end of the row");
    }
    emit(field.subspan(kLongValueHeaderSize, length));
    return Status::Ok();
  }
  if (kind != kLongValueSingle && kind != kLongValueChain) {
    return Status::Corruption("long value of unknown kind " + std::to_string(kind >> 24));
  }
  // Long-value rows live on data pages (normally marked LVAL); the chain is bounded by the
  // bytes it claims, each link adding at least one, and by a hop limit.
  scratch_.clear();
  // Cleared for each value, or rows visited for an earlier one would look like loops.
  visited_.clear();
  uint32_t next = pointer;
  while (true) {
    if (kind == kLongValueChain) {
      // A link back to a row already read would repeat data until the length is reached.
      if (!visited_.insert(next).second) {
        return Status::Corruption("long value chain loops back on itself");
      }
    }
    const uint32_t page_number = PointerPage(next);
    const uint16_t slot = PointerSlot(next);
    Page page;
    Status s = pages_.ReadPage(page_number, &page);
    if (!s.ok()) return s.WithContext("long value");
    // Only the page type is checked, not the owner, because LVAL pages do not name the table.
    if (page.bytes()[0] != kPageTypeData) {
      return Status::Corruption("long value points to page " + std::to_string(page_number) +
                                ", which is not a data page");
    }
    RowEntry e;
    s = ReadRowEntry(page.bytes(), page_number, slot, &e);
    if (!s.ok()) return s.WithContext("long value");
    std::span<const uint8_t> lval = page.bytes().subspan(e.start, e.end - e.start);
    if (kind == kLongValueSingle) {
      // The row may be longer than the value; the surplus is dropped.
      if (length > lval.size()) {
        return Status::Corruption("long value of " + std::to_string(length) +
                                  " bytes is longer than its row at " + Where(page_number, slot));
      }
      emit(lval.subspan(0, length));
      return Status::Ok();
    }
    // A row of 4 bytes or fewer has no data after its link, so following it would make no
    // progress.
    if (lval.size() <= kLongValueChainLinkSize) {
      return Status::Corruption("long value chain has an empty link at " +
                                Where(page_number, slot));
    }
    next = LoadU32(lval.data());
    std::span<const uint8_t> chunk = lval.subspan(kLongValueChainLinkSize);
    // The last link may hold more than is still needed: for a length of 5000 and chunks of 4000
    // bytes, the second contributes 1000. The cap also keeps scratch_ from passing `length`, so
    // the subtraction never wraps.
    const size_t take = std::min(chunk.size(), length - scratch_.size());
    scratch_.insert(scratch_.end(), chunk.begin(), chunk.begin() + static_cast<ptrdiff_t>(take));
    // Tested before `next`, so a complete value ends the walk whatever the last link points to.
    if (scratch_.size() == length) break;
    if (next == 0) {
      return Status::Corruption("long value chain ends after " + std::to_string(scratch_.size()) +
                                " of its " + std::to_string(length) + " bytes");
    }
  }
  // Converted in one go after joining, since a 2-byte character may be split between two links.
  emit(scratch_);
  return Status::Ok();
}

}  // namespace quorvane::jet
