// Rows and usage maps: each row encoded in Jet 4.0 layout and packed into data pages, memos
// into LVAL pages, and the maps that list a table's pages.

#include "core/data/jet/builder_parts.h"
#include "core/data/jet/builder_text.h"

namespace quorvane::jet::build {

namespace {

// Stores a memo's bytes: inline when short, one LVAL row when it fits one, a chain otherwise.
void AppendLongValue(std::span<const uint8_t> data, RowPacker* lval, Image* image,
                     std::vector<uint8_t>* field) {
  // The field starts with three 32-bit words, 12 bytes in all: the length with the storage kind
  // OR'd in, a row pointer or 0, and a 0. Only the inline form has data after them.
  const auto length = static_cast<uint32_t>(data.size());
  if (data.size() <= build::kMaxInlineLongValue) {
    AppendU32(field, length | kLongValueInline);
    AppendU32(field, 0);
    AppendU32(field, 0);
    field->insert(field->end(), data.begin(), data.end());
    return;
  }
  if (data.size() <= build::kMaxSingleLongValue) {
    const auto placed = lval->Place(data);
    AppendU32(field, length | kLongValueSingle);
    AppendU32(field, placed.pointer);
    AppendU32(field, 0);
    return;
  }
  // Chained: every row but the last fills a page; each row starts with the next row's pointer.
  std::vector<RowPacker::Placed> chunks;
  std::vector<uint8_t> row;
  // The last chunk may be shorter. Each row opens with a zeroed link, because the next chunk's
  // pointer is unknown until that chunk is placed.
  for (size_t at = 0; at < data.size(); at += build::kLongValueChunk) {
    const size_t n = std::min(build::kLongValueChunk, data.size() - at);
    row.assign(kLongValueChainLinkSize, 0);
    row.insert(row.end(), data.begin() + static_cast<ptrdiff_t>(at),
               data.begin() + static_cast<ptrdiff_t>(at + n));
    chunks.push_back(lval->Place(row));
  }
  // Links are filled in once all chunks have a place. Placed keeps an offset into the image, not
  // an address, so it stays valid when AddPage reallocates the bytes. The last chunk keeps link 0,
  // which ends the chain.
  for (size_t k = 0; k + 1 < chunks.size(); ++k) {
    PutU32(std::span<uint8_t>(image->bytes()), chunks[k].offset, chunks[k + 1].pointer);
  }
  // The chained form sets no flag on the length, and the pointer leads to the first chunk.
  AppendU32(field, length);
  AppendU32(field, chunks.front().pointer);
  AppendU32(field, 0);
}

// Encodes one row (values already checked) in Jet 4.0 layout:
//   u16 column count | fixed area | variable data | u16 end of data | variable offsets, last
//   column first | u16 variable column count | null mask (1 = present; a boolean's value)
// The offsets and the two counts are there only if the table has variable columns.
Status EncodeRow(TableLayout& t, std::span<const Value> values, Image* image,
                 std::vector<RowPacker>* lval, size_t row_number, std::vector<uint8_t>* out) {
  const size_t ncols = t.columns.size();
  std::vector<uint8_t>& row = *out;
  // `out` is reused from row to row, so assign also discards the previous row. The fixed area
  // starts as zeros, which is what a null fixed column leaves there.
  row.assign(2 + t.fixed_size, 0);
  PutU16(row, 0, static_cast<uint32_t>(ncols));
  std::vector<uint8_t> mask((ncols + 7) / 8, 0);
  std::vector<uint16_t> var_offsets(t.var_count, 0);
  std::vector<uint8_t> text;
  std::u16string units;
  for (size_t i = 0; i < ncols; ++i) {
    ColumnLayout& c = t.columns[i];
    const Value& v = values[i];
    const auto type = static_cast<ColumnType>(c.type);
    // A null variable column records its offset too: it equals the start of the next one, or the
    // end of data, and so marks zero length. The clamp only matters for rows that are rejected
    // below.
    if (!c.fixed)
      var_offsets[c.var_index] = static_cast<uint16_t>(std::min<size_t>(row.size(), 0xFFFF));
    const bool present = !std::holds_alternative<Null>(v);
    bool bit = present;
    // A boolean has no bytes in the fixed area; its value is the mask bit itself, so null and
    // false are stored alike.
    if (type == ColumnType::kBoolean) bit = present && std::get<bool>(v);
    // The bit goes by column number: number 10 sets bit 2 of mask byte 1.
    if (bit) mask[c.number / 8] = static_cast<uint8_t>(mask[c.number / 8] | (1u << (c.number % 8)));
    if (!present) continue;
    // Fixed offsets count from the end of the 2-byte column count. The span is taken anew for each
    // column because appending variable data can reallocate the row.
    const size_t at = 2 + size_t{c.fixed_offset};
    std::span<uint8_t> b(row);
    switch (type) {
      case ColumnType::kBoolean:
        break;
      case ColumnType::kByte:
      case ColumnType::kInteger:
      case ColumnType::kLong: {
        // A double is cut toward zero here. The narrowing below keeps the low bytes, so -1 in a
        // kInteger column becomes FF FF; the range must have been checked before.
        const int64_t x = std::holds_alternative<int64_t>(v)
                              ? std::get<int64_t>(v)
                              : static_cast<int64_t>(std::get<double>(v));
        const auto u = static_cast<uint32_t>(x);
        if (type == ColumnType::kByte)
          b[at] = static_cast<uint8_t>(u);
        else if (type == ColumnType::kInteger)
          PutU16(b, at, u);
        else
          PutU32(b, at, u);
        break;
      }
      case ColumnType::kFloat:
      case ColumnType::kDouble: {
        const double d = std::holds_alternative<int64_t>(v)
                             ? static_cast<double>(std::get<int64_t>(v))
                             : std::get<double>(v);
        if (type == ColumnType::kFloat)
          PutU32(b, at, std::bit_cast<uint32_t>(static_cast<float>(d)));
        else
          PutU64(b, at, std::bit_cast<uint64_t>(d));
        break;
      }
      case ColumnType::kCurrency: {
        // Currency is an integer count of ten-thousandths: an int64_t value of 5 is stored as
        // 50000.
        const int64_t scaled = std::holds_alternative<Currency>(v) ? std::get<Currency>(v).scaled
                                                                   : std::get<int64_t>(v) * 10000;
        PutU64(b, at, static_cast<uint64_t>(scaled));
        break;
      }
      case ColumnType::kDateTime:
        PutU64(b, at, std::bit_cast<uint64_t>(std::get<DateTime>(v).days));
        break;
      case ColumnType::kText:
      case ColumnType::kMemo: {
        Utf8ToUtf16(std::get<std::string>(v), Utf8::kStrict, &units);
        // EncodeText appends, so the previous column's bytes must go first.
        text.clear();
        if (!build::EncodeText(units, (c.ext_flags & kColumnExtFlagCompressed) != 0, &text)) {
          return Status::InvalidArgument(
              "table " + Quote(t.name) + ", row " + std::to_string(row_number) + ", column " +
              Quote(c.name) +
              ": a text that starts with U+FEFF cannot hold a character whose low byte is 0");
        }
        if (type == ColumnType::kText) {
          // Only the U+FEFF escape can be longer than plain UCS-2: keep within the column.
          if (text.size() > c.length) {
            return Status::InvalidArgument(
                "table " + Quote(t.name) + ", row " + std::to_string(row_number) + ", column " +
                Quote(c.name) + ": a text that starts with U+FEFF is stored in " +
                std::to_string(text.size()) + " bytes; the column holds " +
                std::to_string(c.length));
          }
          row.insert(row.end(), text.begin(), text.end());
        } else {
          // Packers are indexed by column position, so each long-value column fills LVAL pages of
          // its own. The row itself receives only the field that AppendLongValue builds.
          AppendLongValue(text, &(*lval)[i], image, &row);
        }
        break;
      }
      case ColumnType::kBinary: {
        // Only the system tables' SIDs: short, and checked against the column by their makers.
        const auto& bytes = std::get<Bytes>(v);
        row.insert(row.end(), bytes.begin(), bytes.end());
        break;
      }
      case ColumnType::kOle:
        AppendLongValue(std::get<Bytes>(v), &(*lval)[i], image, &row);
        break;
      default:
        break;
    }
  }
  // Example: with fixed_size 10, variable data starts at 12. If the first of two variable columns
  // holds "abc" compressed (5 bytes) and the second is null, the offsets are 12 and 17 and the
  // data ends at 17, so the words written are 17, 17, 12, 2.
  if (t.var_count > 0) {
    const size_t eod = row.size();
    AppendU16(&row, static_cast<uint32_t>(eod));
    for (size_t k = t.var_count; k-- > 0;) AppendU16(&row, var_offsets[k]);
    AppendU16(&row, t.var_count);
    if (eod > 0xFFFF) row.resize(build::kMaxRowSize + 1);  // reported as too long below
  }
  // The mask closes the row whether or not there are variable columns, one bit per column rounded
  // up to bytes: 9 columns take 2.
  row.insert(row.end(), mask.begin(), mask.end());
  // This check upholds the precondition of RowPacker::Place for data rows.
  if (row.size() > build::kMaxRowSize) {
    return Status::InvalidArgument("table " + Quote(t.name) + ", row " +
                                   std::to_string(row_number) + " needs " +
                                   std::to_string(row.size()) + " bytes; a Jet row holds at most " +
                                   std::to_string(build::kMaxRowSize));
  }
  return Status::Ok();
}

}  // namespace

// t.tdef_page must be set already, since it is stamped into every data page as the owner. A packer
// opens no page before its first row, so the packers of columns without long values cost nothing
// and leave lval_pages empty. On an error the rows placed so far stay in the image, and the page
// lists and row count are not set.
Status WriteRows(TableLayout& t, std::span<const std::vector<Value>> rows, Image* image) {
  RowPacker data(image, t.tdef_page);
  std::vector<RowPacker> lval;
  lval.reserve(t.columns.size());
  for (size_t i = 0; i < t.columns.size(); ++i) lval.emplace_back(image, kLvalOwner);
  std::vector<uint8_t> row;
  for (size_t r = 0; r < rows.size(); ++r) {
    // The row is encoded in full before it is placed, as its long values must have their pointers
    // first. Row numbers in messages start at 1.
    if (Status s = EncodeRow(t, rows[r], image, &lval, r + 1, &row); !s.ok()) return s;
    t.row_pointers.push_back(data.Place(row).pointer);
  }
  t.data_pages = data.pages();
  t.row_count = static_cast<uint32_t>(rows.size());
  for (size_t i = 0; i < t.columns.size(); ++i) t.columns[i].lval_pages = lval[i].pages();
  return Status::Ok();
}

// ---- Usage maps -------------------------------------------------------------------------------

std::vector<uint8_t> UsageMapRow(const std::vector<uint32_t>& pages, Image* image) {
  std::vector<uint8_t> row;
  // Rounding down to a multiple of 8 aligns the bitmap: for pages 13 and 20 the start is 8, page
  // 13 is bit 5 of byte 0 and page 20 is bit 4 of byte 1. With that start, page 519 still fits and
  // 520 does not. No pages gives an inline map with no bit set.
  const uint32_t start = pages.empty() ? 0 : pages.front() & ~7u;
  if (pages.empty() || pages.back() - start < build::kMapBitmapBytes * 8) {
    row.assign(kUsageMapInlineBitmapOffset + build::kMapBitmapBytes, 0);
    row[0] = kUsageMapInline;
    PutU32(row, kUsageMapInlineStartOffset, start);
    for (uint32_t p : pages) {
      row[kUsageMapInlineBitmapOffset + (p - start) / 8] |=
          static_cast<uint8_t>(1u << ((p - start) % 8));
    }
    return row;
  }
  row.assign(kUsageMapReferenceEntriesOffset + 4 * build::kMapReferenceEntries, 0);
  row[0] = kUsageMapReference;
  uint32_t bitmap_page = 0;
  // This value is out of range for k, so the first page always opens a bitmap page. Entries of
  // ranges without pages stay 0.
  size_t entry = build::kMapReferenceEntries;
  for (uint32_t p : pages) {
    const size_t k = p / kPagesPerUsageBitmapPage;
    // Ascending input brings the pages of one range together. Out of order, a range could get a
    // second bitmap page whose pointer replaces the first, losing its bits.
    if (k != entry) {  // k < kMapReferenceEntries: files stay below kMaxPages
      entry = k;
      bitmap_page = image->AddPage();
      auto page = image->Page(bitmap_page);
      page[0] = kPageTypeUsageBitmap;
      page[kPageMarkOffset] = kPageMark;
      PutU32(row, kUsageMapReferenceEntriesOffset + 4 * k, bitmap_page);
    }
    const size_t bit = p % kPagesPerUsageBitmapPage;
    // The page is looked up again each time because AddPage may move the image's bytes.
    image->Page(bitmap_page)[kUsageBitmapPageHeaderSize + bit / 8] |=
        static_cast<uint8_t>(1u << (bit % 8));
  }
  return row;
}

// RowPacker never goes back to an earlier page, so only its last one still takes rows.
std::vector<uint32_t> LastPage(const std::vector<uint32_t>& pages) {
  if (pages.empty()) return {};
  return {pages.back()};
}

}  // namespace quorvane::jet::build
