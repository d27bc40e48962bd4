// Table definitions (TDEF pages), the header page and the global free-page map.

#include <bit>
#include <cmath>
#include <cstring>

#include "core/data/jet/builder_parts.h"
#include "core/data/jet/header.h"

namespace quorvane::jet::build {

// The parts follow one another without offsets to them, so their order matters: header, index
// counts, column descriptors, column names, real indexes, logical indexes, index names, long-value
// maps. The size depends only on the columns, the indexes and their names, not on page numbers or
// row counts.
std::vector<uint8_t> TdefBuffer(const TableLayout& t) {
  std::vector<uint8_t> b(build::kTdefHeaderSize, 0);
  const auto indexed_count = static_cast<uint32_t>(t.indexes.size());
  b[0] = kPageTypeTableDefinition;
  b[kPageMarkOffset] = kPageMark;
  PutU32(b, kTdefMagicOffset, kTdefMagic);
  PutU32(b, kTdefRowCountOffset, t.row_count);
  b[kTdefAutonumberFlagOffset] = kTdefAutonumberFlag;
  b[kTdefTableTypeOffset] = t.system ? kTableTypeSystem : kTableTypeUser;
  // No column is ever deleted here, so every slot is a live column.
  PutU16(b, kTdefMaxColumnsOffset, static_cast<uint32_t>(t.columns.size()));
  PutU16(b, kTdefVariableColumnCountOffset, t.var_count);
  PutU16(b, kTdefColumnCountOffset, static_cast<uint32_t>(t.columns.size()));
  // One logical index on each real index.
  PutU32(b, kTdefLogicalIndexCountOffset, indexed_count);
  PutU32(b, kTdefRealIndexCountOffset, indexed_count);
  PutU32(b, kTdefOwnedMapOffset, t.owned_map);
  PutU32(b, kTdefFreeMapOffset, t.free_map);
  // 12 bytes for each real index, with the distinct key count in the middle word.
  for (const IndexLayout& x : t.indexes) {
    AppendU32(&b, 0);
    AppendU32(&b, x.distinct_keys);
    AppendU32(&b, 0);
  }
  // Pointers are sorted, not the columns, because index columns refer to positions in t.columns.
  // Descriptors, names and long-value maps all follow this one order, and names are matched to
  // descriptors by position alone.
  std::vector<const ColumnLayout*> described;
  for (const auto& c : t.columns) described.push_back(&c);
  if (t.access_layout) {
    std::stable_sort(described.begin(), described.end(), [](const auto* x, const auto* y) {
      return LessIgnoringCase(x->name, y->name);
    });
  }
  // Each descriptor is 25 bytes.
  for (const ColumnLayout* col : described) {
    const ColumnLayout& c = *col;
    b.push_back(c.type);
    AppendU32(&b, kTdefMagic);
    AppendU16(&b, c.number);
    AppendU16(&b, c.var_index);
    AppendU16(&b, t.access_layout ? 0 : c.number);
    AppendU16(&b, build::kSortGeneral);
    AppendU16(&b, 0);
    b.push_back(c.flags);
    b.push_back(c.ext_flags);
    AppendU32(&b, 0);
    AppendU16(&b, c.fixed_offset);
    AppendU16(&b, c.length);
  }
  for (const ColumnLayout* c : described) AppendUcs2Name(&b, c->name16);
  // Real index blocks in creation order; the logical ones (each on the real index of the same
  // number) in alphabetical order of their names, as Access lists them.
  for (const IndexLayout& x : t.indexes) {
    AppendU32(&b, kRealIndexMagic);
    // The block has a fixed number of 3-byte column slots, and unused ones are filled with
    // kRealIndexNoColumn. x.columns holds positions, which are turned into column numbers here.
    for (size_t k = 0; k < build::kMaxIndexColumns; ++k) {
      if (k < x.columns.size()) {
        AppendU16(&b, t.columns[x.columns[k]].number);
        b.push_back(kIndexColumnAscending);
      } else {
        AppendU16(&b, kRealIndexNoColumn);
        b.push_back(0);
      }
    }
    // The map pointer and the root are results of page layout, so the tree and the maps must be
    // placed before the definition is written.
    AppendU32(&b, x.owned_map);
    AppendU32(&b, x.root);
    AppendU32(&b, 0);
    b.push_back(x.flags);
    b.insert(b.end(), 5, 0);
  }
  // Example: real indexes 0 "PrimaryKey" and 1 "City" give the order 1, 0, so City's block comes
  // first and still carries number 1.
  std::vector<uint32_t> logical(indexed_count);
  for (uint32_t i = 0; i < indexed_count; ++i) logical[i] = i;
  std::stable_sort(logical.begin(), logical.end(), [&](uint32_t x, uint32_t y) {
    return LessIgnoringCase(t.indexes[x].name, t.indexes[y].name);
  });
  for (uint32_t i : logical) {
    AppendU32(&b, kTdefMagic);
    AppendU32(&b, i);
    AppendU32(&b, i);
    b.push_back(0);
    AppendU32(&b, kLogicalIndexNoRelatedIndex);
    AppendU32(&b, 0);
    b.push_back(build::kLogicalIndexCascadeBytes);
    b.push_back(build::kLogicalIndexCascadeBytes);
    b.push_back(t.indexes[i].primary ? kLogicalIndexPrimaryKey : 0);
    AppendU32(&b, 0);
  }
  // Same order as the logical blocks, since a name is tied to its block by position.
  for (uint32_t i : logical) AppendUcs2Name(&b, t.indexes[i].name16);
  for (const ColumnLayout* c : described) {
    if (!c->long_value) continue;
    AppendU16(&b, c->number);
    AppendU32(&b, c->owned_map);
    AppendU32(&b, c->free_map);
  }
  // The end marker is written even when the table has no long-value column.
  AppendU16(&b, kLongValueMapEnd);
  // The length is known only now; it counts the whole buffer, header included.
  PutU32(b, kTdefLengthOffset, static_cast<uint32_t>(b.size()));
  return b;
}

uint32_t TdefPageCount(size_t length) {
  constexpr size_t kPerContinuation = kPageSize - kTdefContinuationHeaderSize;
  if (length <= kPageSize) return 1;
  // Rounds the rest up to whole continuations: 4096 bytes take 1 page, 4097 to 8184 take 2, and
  // 8185 take 3.
  return static_cast<uint32_t>(1 + (length - kPageSize + kPerContinuation - 1) / kPerContinuation);
}

// The pages must already exist, consecutive from t.tdef_page, and t.tdef_page_count must equal
// TdefPageCount of the buffer's size; nothing is added to the image here.
void WriteTdef(const TableLayout& t, Image* image) {
  const std::vector<uint8_t> b = TdefBuffer(t);
  size_t at = 0;
  for (uint32_t k = 0; k < t.tdef_page_count; ++k) {
    auto page = image->Page(t.tdef_page + k);
    const size_t header = k == 0 ? 0 : kTdefContinuationHeaderSize;
    const size_t n = std::min(kPageSize - header, b.size() - at);
    std::copy(b.begin() + static_cast<ptrdiff_t>(at), b.begin() + static_cast<ptrdiff_t>(at + n),
              page.begin() + static_cast<ptrdiff_t>(header));
    at += n;
    // These repeat what the buffer already holds for the first page, but a continuation gets its
    // header only here.
    page[0] = kPageTypeTableDefinition;
    page[kPageMarkOffset] = kPageMark;
    const size_t used = header + n;
    // The free count leaves out 8 more bytes: 1000 used gives 3088. Past 4088 used it is 0, as the
    // unsigned subtraction would wrap.
    PutU16(page, kTdefFreeSpaceOffset,
           static_cast<uint32_t>(used + kTdefContinuationHeaderSize <= kPageSize
                                     ? kPageSize - used - kTdefContinuationHeaderSize
                                     : 0));
    // Next page 0 ends the chain.
    PutU32(page, kTdefNextPageOffset, k + 1 < t.tdef_page_count ? t.tdef_page + k + 1 : 0);
  }
}

// ---- Header and global map --------------------------------------------------------------------

void WriteHeader(double creation_date, std::span<uint8_t> page) {
  page[kPageMarkOffset] = kPageMark;
  std::memcpy(page.data() + kHeaderEngineNameOffset, kJetEngineName, sizeof(kJetEngineName));
  page[kHeaderVersionOffset] = kVersionJet4;
  // The constants go in first, so a field written after them keeps its own value where the two
  // overlap.
  for (size_t i = 0; i < std::size(build::kHeaderConstants); ++i) {
    PutU32(page, kHeaderMaskedOffset + 4 * i, build::kHeaderConstants[i]);
  }
  PutU16(page, kHeaderCodePageOffset, build::kCodePage1252);
  PutU32(page, kHeaderDbKeyOffset, 0);
  // No password: the stored field is exactly the pattern that readers XOR it with.
  const auto pattern = static_cast<uint32_t>(static_cast<int32_t>(std::trunc(creation_date)));
  for (size_t k = 0; k < kHeaderPasswordSize; k += 4) {
    PutU32(page, kHeaderPasswordOffset + k, pattern);
  }
  PutU16(page, kHeaderSortOrderOffset, build::kSortGeneral);
  PutU64(page, kHeaderCreationDateOffset, std::bit_cast<uint64_t>(creation_date));
  // Masking must follow every write to the masked range. XOR undoes itself, so the same mask gives
  // the plain bytes back. The trailer is written afterwards and keeps its bytes as given.
  const auto mask = HeaderMask();
  for (size_t i = 0; i < mask.size(); ++i) page[kHeaderMaskedOffset + i] ^= mask[i];
  std::memcpy(page.data() + build::kHeaderTrailer, build::kHeaderTrailerBytes,
              sizeof(build::kHeaderTrailerBytes));
  // Sets the high byte of each 16-bit word up to the page end; the low bytes stay as they were.
  for (size_t at = build::kHeaderCommitBytes; at < kPageSize; at += 2) page[at + 1] = 0x01;
}

Status CheckSize(const Image& image) {
  // The usage maps still to come need a few more pages.
  if (size_t{image.page_count()} + 64 > build::kMaxPages) {
    return Status::InvalidArgument("the database would need more than " +
                                   std::to_string(build::kMaxPages) +
                                   " pages, which one free-page map cannot cover");
  }
  return Status::Ok();
}

Status WriteGlobalMap(Image* image) {
  // No page may be added after this count is taken, as the map would show it as free.
  const uint32_t pages = image->page_count();
  // 100 pages use the minimum of 64 bytes, with bits 100 to 511 set; 601 pages need 76 bytes, with
  // bits 601 to 607 set.
  const size_t bitmap = std::max<size_t>(build::kMapBitmapBytes, (pages + 7) / 8);
  const size_t second = kUsageMapInlineBitmapOffset + build::kMapBitmapBytes;
  // CheckSize is certain to fail at this count, so this returns its error.
  if (pages > build::kMaxPages) return CheckSize(*image);
  // The bytes before the bitmap stay 0, so the map is inline and starts at page 0: bit p is page
  // p.
  std::vector<uint8_t> row(kUsageMapInlineBitmapOffset + bitmap, 0);
  for (size_t p = pages; p < bitmap * 8; ++p)
    row[kUsageMapInlineBitmapOffset + p / 8] |= static_cast<uint8_t>(1u << (p % 8));
  auto page = image->Page(kGlobalMapPage);
  page[0] = kPageTypeData;
  page[kPageMarkOffset] = kPageMark;
  PutU32(page, kDataPageOwnerOffset, kGlobalMapPage);
  const size_t end0 = kPageSize - row.size();
  std::copy(row.begin(), row.end(), page.begin() + static_cast<ptrdiff_t>(end0));
  // Row 1 is never copied, so this part of the page must still be zero from AddPage.
  const size_t end1 = end0 - second;  // row 1 is all zero
  PutU16(page, kDataPageRowCountOffset, 2);
  PutU16(page, kDataPageRowTableOffset, static_cast<uint32_t>(end0));
  PutU16(page, kDataPageRowTableOffset + 2, static_cast<uint32_t>(end1));
  PutU16(page, kDataPageFreeSpaceOffset,
         static_cast<uint32_t>(end1 - build::kDataHeaderSize - 2 * 2));
  return Status::Ok();
}

}  // namespace quorvane::jet::build
