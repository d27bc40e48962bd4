// Table definitions: see table_definition.h.
#include "core/data/jet/table_definition.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/text.h"

namespace quorvane::jet {
namespace {

// Turns the chain of pages that holds a table definition into a TableDefinition.
// ReadTableDefinition follows the next-page links, joins the pages into one buffer cut to the
// stated length, and passes it to DecodeTableDefinition. That walks the sections with a single
// cursor, and since a section is found only by where the one before it ended, the order of the
// reads must stay as it is. Both build their result in a local and move it to `out` at the end, so
// a failure leaves `out` as it was.
Status Truncated(const char* where) {
  return Status::Corruption(std::string("table definition ends inside ") + where);
}

}  // namespace

// `def` must begin with the first page's own header, because the header fields are loaded at
// offsets counted from its start. The size check that comes first covers all of those loads.
Status DecodeTableDefinition(std::span<const uint8_t> def, TableDefinition* out) {
  TableDefinition d;
  if (def.size() < kTdefRealIndexEntriesOffset) return Truncated("its header");
  d.length = LoadU32(def.data() + kTdefLengthOffset);
  d.row_count = LoadU32(def.data() + kTdefRowCountOffset);
  d.table_type = def[kTdefTableTypeOffset];
  d.max_columns = LoadU16(def.data() + kTdefMaxColumnsOffset);
  d.variable_column_count = LoadU16(def.data() + kTdefVariableColumnCountOffset);
  const uint16_t column_count = LoadU16(def.data() + kTdefColumnCountOffset);
  d.logical_index_count = LoadU32(def.data() + kTdefLogicalIndexCountOffset);
  const uint32_t real_index_count = LoadU32(def.data() + kTdefRealIndexCountOffset);
  d.owned_pages_map = LoadU32(def.data() + kTdefOwnedMapOffset);
  d.free_pages_map = LoadU32(def.data() + kTdefFreeMapOffset);

  // Counts are checked against the bytes they would occupy before anything is allocated.
  ByteReader r(def);
  r.Seek(kTdefRealIndexEntriesOffset);
  // Multiplied in 64 bits, as a 32-bit count times the entry size could wrap and pass. Once this
  // holds, the ReadSpan calls in the loop below cannot run short, so their results are not tested;
  // the later fixed-size sections work the same way.
  if (uint64_t{real_index_count} * kTdefRealIndexEntrySize > r.remaining()) {
    return Truncated("its real index entries");
  }
  // The entry counts are stored ahead of the columns, the rest of each index after them. They wait
  // here until the index blocks are read, entry i belonging to real index i.
  std::vector<uint32_t> entry_counts(real_index_count);
  for (uint32_t& count : entry_counts) {
    std::span<const uint8_t> entry;
    r.ReadSpan(kTdefRealIndexEntrySize, &entry);
    count = LoadU32(entry.data() + kTdefRealIndexEntryCountOffset);
  }

  if (size_t{column_count} * kColumnDescriptorSize > r.remaining()) {
    return Truncated("its column descriptors");
  }
  d.columns.resize(column_count);
  for (Column& c : d.columns) {
    std::span<const uint8_t> desc;
    r.ReadSpan(kColumnDescriptorSize, &desc);
    c.type = desc[kColumnTypeOffset];
    c.number = LoadU16(desc.data() + kColumnNumberOffset);
    c.var_index = LoadU16(desc.data() + kColumnVarIndexOffset);
    c.precision = desc[kColumnPrecisionOffset];
    c.scale = desc[kColumnScaleOffset];
    c.flags = desc[kColumnFlagsOffset];
    c.sort_version = desc[kColumnSortVersionOffset];
    c.fixed_offset = LoadU16(desc.data() + kColumnFixedOffsetOffset);
    c.length = LoadU16(desc.data() + kColumnLengthOffset);
  }
  // Names follow all the descriptors, in descriptor order, so they must be matched up before the
  // columns are sorted by number. Their lengths vary, so here each read is checked.
  for (Column& c : d.columns) {
    uint16_t name_length = 0;
    std::span<const uint8_t> name;
    if (!r.ReadU16LE(&name_length) || !r.ReadSpan(name_length, &name)) {
      return Truncated("its column names");
    }
    AppendStoredText(name, &c.name);
  }

  if (uint64_t{real_index_count} * kRealIndexSize > r.remaining()) {
    return Truncated("its index definitions");
  }
  d.real_indexes.resize(real_index_count);
  for (size_t i = 0; i < d.real_indexes.size(); ++i) {
    RealIndex& index = d.real_indexes[i];
    std::span<const uint8_t> block;
    r.ReadSpan(kRealIndexSize, &block);
    for (size_t k = 0; k < kRealIndexColumnSlots; ++k) {
      const uint8_t* slot = block.data() + kRealIndexColumnsOffset + k * kRealIndexColumnSlotSize;
      uint16_t number = LoadU16(slot);
      // Unused slots are skipped in both lists at once, which keeps column_numbers[k] and
      // ascending[k] about the same column.
      if (number != kRealIndexNoColumn) {
        index.column_numbers.push_back(number);
        index.ascending.push_back((slot[kRealIndexColumnFlagsOffset] & kIndexColumnAscending) != 0);
      }
    }
    index.usage_map = LoadU32(block.data() + kRealIndexUsageMapOffset);
    index.root_page = LoadU32(block.data() + kRealIndexRootPageOffset);
    index.flags = block[kRealIndexFlagsOffsetJet4];
    index.entry_count = entry_counts[i];
  }

  if (uint64_t{d.logical_index_count} * kLogicalIndexSize > r.remaining()) {
    return Truncated("its logical index definitions");
  }
  d.logical_indexes.resize(d.logical_index_count);
  for (LogicalIndex& index : d.logical_indexes) {
    std::span<const uint8_t> block;
    r.ReadSpan(kLogicalIndexSize, &block);
    index.number = LoadU32(block.data() + kLogicalIndexNumberOffset);
    index.real_index = LoadU32(block.data() + kLogicalIndexRealNumberOffset);
    index.kind = block[kLogicalIndexKindOffset];
  }
  for (LogicalIndex& index : d.logical_indexes) {
    uint16_t name_length = 0;
    std::span<const uint8_t> name;
    if (!r.ReadU16LE(&name_length) || !r.ReadSpan(name_length, &name)) {
      return Truncated("its index names");
    }
    AppendStoredText(name, &index.name);
  }

  // The long-value maps end with 0xFFFF; a list cut short only loses maps that reading needs
  // not, so it is taken as it stands.
  uint16_t number = 0;
  // An entry is a 2-byte column number and two 4-byte map pointers. It is added only once all ten
  // bytes are read, so a cut-off last entry is dropped whole.
  while (r.ReadU16LE(&number) && number != kLongValueMapEnd) {
    LongValueMap map;
    map.column_number = number;
    if (!r.ReadU32LE(&map.owned_map) || !r.ReadU32LE(&map.free_map)) break;
    d.long_value_maps.push_back(map);
  }

  // Sorting also brings equal numbers together, so the check below compares neighbours only: 2, 0,
  // 2 becomes 0, 2, 2 and fails at i = 2. A column's position need not equal its number
  // afterwards.
  std::stable_sort(d.columns.begin(), d.columns.end(),
                   [](const Column& a, const Column& b) { return a.number < b.number; });
  for (size_t i = 1; i < d.columns.size(); ++i) {
    // Two columns in one slot would share a null-mask bit and a place in the row.
    if (d.columns[i].number == d.columns[i - 1].number) {
      return Status::Corruption("table definition has two columns numbered " +
                                std::to_string(d.columns[i].number));
    }
  }
  for (size_t i = 0; i < d.columns.size(); ++i) {
    // Jet names are unique within a table (compared as Jet compares them); a second column of
    // the same name would make every lookup by name ambiguous.
    for (size_t j = i + 1; j < d.columns.size(); ++j) {
      if (NamesEqual(d.columns[i].name, d.columns[j].name)) {
        return Status::Corruption("table definition has two columns named " + d.columns[j].name);
      }
    }
  }
  for (Column& c : d.columns) {
    for (const RealIndex& index : d.real_indexes) {
      // Indexes refer to columns by number, not position, so the sort above does not disturb the
      // match.
      if (std::find(index.column_numbers.begin(), index.column_numbers.end(), c.number) !=
          index.column_numbers.end()) {
        c.indexed = true;
      }
    }
  }
  *out = std::move(d);
  return Status::Ok();
}

Status ReadTableDefinition(PageFile& pages, uint32_t first, TableDefinition* out) {
  std::vector<uint8_t> def;
  std::vector<uint32_t> chain;
  std::unordered_set<uint32_t> seen;
  uint32_t length = 0;
  uint32_t next = first;
  while (true) {
    Page page;
    Status s = pages.ReadPage(next, &page);
    if (!s.ok()) return s.WithContext("table definition");
    std::span<const uint8_t> bytes = page.bytes();
    // Every page of the chain is a TDEF page.
    if (bytes[0] != kPageTypeTableDefinition) {
      return Status::Corruption("page " + std::to_string(next) + " is not a table definition page");
    }
    chain.push_back(next);
    seen.insert(next);
    // True for the first page only. That page is kept whole, header included, while later ones
    // lose their continuation header, so the sections run on without a gap.
    if (def.empty()) {
      length = LoadU32(bytes.data() + kTdefLengthOffset);
      // The definition cannot be longer than the file's pages could hold.
      if (length < kTdefRealIndexEntriesOffset ||
          uint64_t{length} > uint64_t{pages.page_count()} * kPageSize) {
        return Status::Corruption("table definition at page " + std::to_string(first) +
                                  " gives an impossible length " + std::to_string(length));
      }
      // The length is still only a claim, so the up-front allocation is capped at 16 pages; a
      // longer definition grows the buffer as its pages are actually read.
      def.reserve(std::min<size_t>(length, 16 * kPageSize));
      def.insert(def.end(), bytes.begin(), bytes.end());
    } else {
      def.insert(def.end(), bytes.begin() + kTdefContinuationHeaderSize, bytes.end());
    }
    // Tested before the link is read, so a next-page value on the last needed page is ignored.
    if (def.size() >= length) break;
    next = LoadU32(bytes.data() + kTdefNextPageOffset);
    if (next == 0) {
      return Status::Corruption("table definition at page " + std::to_string(first) + " is " +
                                std::to_string(length) + " bytes but its pages hold only " +
                                std::to_string(def.size()));
    }
    // A chain that comes back to a page it has visited would never end.
    if (seen.count(next) != 0) {
      return Status::Corruption("table definition at page " + std::to_string(first) +
                                " has a loop in its page chain (back to page " +
                                std::to_string(next) + ")");
    }
  }
  // Drops what follows the definition on its last page; the decoder would otherwise count those
  // bytes as remaining input.
  def.resize(length);
  TableDefinition d;
  Status s = DecodeTableDefinition(def, &d);
  if (!s.ok()) {
    return Status::Corruption("table definition at page " + std::to_string(first) + ": " +
                              s.message());
  }
  // The decoder sees only the joined bytes, so the page numbers are filled in here, the chain in
  // reading order with `first` at its front.
  d.page = first;
  d.chain = std::move(chain);
  *out = std::move(d);
  return Status::Ok();
}

}  // namespace quorvane::jet
