// Usage maps: the bitmaps that list a table's pages (type 0 inline, type 1 through bitmap pages).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/data/jet/page_file.h"
#include "core/data/jet/status.h"

namespace quorvane::jet {

// What a marked page beyond the end of the file means: damage (a table's maps), or a page
// free to be appended (the global map of free pages, which Access lets run past the end).
enum class UsageMapBounds { kStrict, kClipAtEnd };

// Decodes the usage-map row `map` into the ascending list of pages it marks, each < page_count
// (a marked page beyond the file is Corruption, or with kClipAtEnd left out). Type 1 maps read
// their bitmap pages through `pages`. Never lists more than page_count pages.
Status DecodeUsageMap(std::span<const uint8_t> map, PageFile& pages, std::vector<uint32_t>* out,
                      UsageMapBounds bounds = UsageMapBounds::kStrict);

// Follows the pg/row pointer `pointer` to the map row and decodes it.
Status ReadUsageMap(PageFile& pages, uint32_t pointer, std::vector<uint32_t>* out,
                    UsageMapBounds bounds = UsageMapBounds::kStrict);

}  // namespace quorvane::jet
