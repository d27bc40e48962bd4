// Usage maps: see usage_map.h.
#include "core/data/jet/usage_map.h"

#include <string>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/row.h"

namespace quorvane::jet {
namespace {

// Appends the pages marked in `bitmap` (bit i = page first + i). A marked page at or beyond
// page_count cannot be a page of the table.
Status AppendBitmapPages(std::span<const uint8_t> bitmap, uint64_t first, uint32_t page_count,
                         bool clip, std::vector<uint32_t>* out) {
  for (size_t byte = 0; byte < bitmap.size(); ++byte) {
    uint8_t bits = bitmap[byte];
    while (bits != 0) {
      unsigned bit = static_cast<unsigned>(__builtin_ctz(bits));
      bits = static_cast<uint8_t>(bits & (bits - 1));
      uint64_t page = first + byte * 8 + bit;
      if (page >= page_count) {
        if (clip) return Status::Ok();
        return Status::Corruption("usage map marks page " + std::to_string(page) +
                                  ", beyond the end of the file");
      }
      out->push_back(static_cast<uint32_t>(page));
    }
  }
  return Status::Ok();
}

}  // namespace

Status DecodeUsageMap(std::span<const uint8_t> map, PageFile& pages, std::vector<uint32_t>* out,
                      UsageMapBounds bounds) {
  out->clear();
  const bool clip = bounds == UsageMapBounds::kClipAtEnd;
  uint8_t type = 0;
  if (!ReadU8At(map, 0, &type)) return Status::Corruption("usage map row is empty");
  if (type == kUsageMapInline) {
    uint32_t first = 0;
    // Type 0 needs the start page after its type byte.
    if (!ReadU32At(map, kUsageMapInlineStartOffset, &first)) {
      return Status::Corruption("usage map row is too short for an inline map");
    }
    return AppendBitmapPages(map.subspan(kUsageMapInlineBitmapOffset), first, pages.page_count(),
                             clip, out);
  }
  if (type == kUsageMapReference) {
    size_t entries = (map.size() - kUsageMapReferenceEntriesOffset) / 4;
    for (size_t k = 0; k < entries; ++k) {
      uint32_t bitmap_page = LoadU32(map.data() + kUsageMapReferenceEntriesOffset + 4 * k);
      // 0 is an unused slot, and so is one negative as a signed number (0xFFFFFF80 is seen), a
      // page no Jet 4 file can have: Jackcess skips both.
      if (bitmap_page == 0 || static_cast<int32_t>(bitmap_page) < 0) continue;
      Page page;
      Status s = pages.ReadPage(bitmap_page, &page);
      if (!s.ok()) return s;
      // A reference map names bitmap pages only.
      if (page.bytes()[0] != kPageTypeUsageBitmap) {
        return Status::Corruption("usage map names page " + std::to_string(bitmap_page) +
                                  ", which is not a usage bitmap page");
      }
      s = AppendBitmapPages(page.bytes().subspan(kUsageBitmapPageHeaderSize),
                            uint64_t{k} * kPagesPerUsageBitmapPage, pages.page_count(), clip, out);
      if (!s.ok()) return s;
    }
    // Bitmap pages listed out of order would list data pages out of order or twice.
    for (size_t i = 1; i < out->size(); ++i) {
      if ((*out)[i] <= (*out)[i - 1]) {
        return Status::Corruption("usage map lists page " + std::to_string((*out)[i]) + " twice");
      }
    }
    return Status::Ok();
  }
  return Status::Corruption("unknown usage map type " + std::to_string(type));
}

Status ReadUsageMap(PageFile& pages, uint32_t pointer, std::vector<uint32_t>* out,
                    UsageMapBounds bounds) {
  uint32_t page_number = PointerPage(pointer);
  Page page;
  Status s = pages.ReadPage(page_number, &page);
  if (!s.ok()) return s.WithContext("usage map");
  // Map rows live on data pages (normally owned by TDEF 0).
  if (page.bytes()[0] != kPageTypeData) {
    return Status::Corruption("usage map pointer names page " + std::to_string(page_number) +
                              ", which is not a data page");
  }
  RowEntry entry;
  s = ReadRowEntry(page.bytes(), page_number, PointerSlot(pointer), &entry);
  if (!s.ok()) return s.WithContext("usage map");
  return DecodeUsageMap(page.bytes().subspan(entry.start, entry.end - entry.start), pages, out,
                        bounds);
}

}  // namespace quorvane::jet
