/*
 * Checks a finished database file twice over: as raw bytes, and through the library's own catalog,
 * definition and usage map readers. Each page found through a structure is claimed under that
 * structure's name, so a page used twice shows up as a second claim. The closing sweep over all
 * pages relies on the claims being complete, and so has to come last.
 */
#include "layout_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/catalog.h"
#include "core/data/jet/header.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/scan.h"
#include "core/data/jet/table_definition.h"
#include "core/data/jet/usage_map.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

// Little-endian: the bytes 34 12 give 0x1234. The caller must make sure that at + 1 is inside the
// buffer.
uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
// The high half is widened to 32 bits unsigned before the shift; as a promoted int, a value of
// 0x8000 or more would be shifted into the sign bit.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(U16(b, at) | (uint32_t{U16(b, at + 2)} << 16));
}

}  // namespace

void ExpectConsistentLayout(const std::string& path) {
  const std::vector<uint8_t> file = ReadBytes(path);
  ASSERT_EQ(file.size() % kPageSize, 0u);
  const auto page_count = static_cast<uint32_t>(file.size() / kPageSize);
  // One entry per page; an empty string means that nothing has claimed the page yet.
  std::vector<std::string> owner(page_count);
  // On a double claim the later name replaces the earlier one, so a third claim is reported
  // against the second.
  auto claim = [&](uint32_t page, const std::string& who) {
    ASSERT_LT(page, page_count) << who;
    EXPECT_TRUE(owner[page].empty())
        << "page " << page << " claimed by " << owner[page] << " and " << who;
    owner[page] = who;
  };
  claim(0, "header");
  claim(1, "global map");

  // Global map: page 1 row 0, an inline map from page 0; set bit = free page.
  const size_t base = kPageSize;
  EXPECT_EQ(file[base], kPageTypeData);
  const size_t row0 = U16(file, base + kDataPageRowTableOffset) & kRowOffsetMask;
  EXPECT_EQ(file[base + row0], 0) << "global map type";
  EXPECT_EQ(U32(file, base + row0 + 1), 0u) << "global map start";
  // Row 0 runs to the end of the page. Its first 5 bytes are the map type and the 4-byte start
  // page, and the rest is bitmap: 64 bytes of it cover 512 pages.
  const size_t bits = (kPageSize - row0 - 5) * 8;
  EXPECT_GE(bits, page_count);
  for (size_t p = 0; p < bits; ++p) {
    const bool free = (file[base + row0 + 5 + p / 8] >> (p % 8)) & 1;
    // Pages inside the file must be marked in use and those past its end free: with 20 pages, bits
    // 0 to 19 are clear and the others set. Page 10 is bit 2 of byte 1. The loop stops at the
    // first mismatch, since one shift would otherwise report nearly every page.
    if (free != (p >= page_count)) {
      ADD_FAILURE() << "global map: page " << p << (free ? " free" : " in use");
      break;
    }
  }

  DatabaseFile db;
  Status s = OpenDatabaseFile(Env::Default(), path, &db);
  ASSERT_OK(s);
  std::vector<CatalogEntry> catalog;
  s = ReadCatalog(*db.pages, &catalog);
  ASSERT_OK(s);
  // Several maps may share a page, so their pages are gathered in a set and claimed once each
  // after the loop; claiming them as they are met would report false duplicates.
  std::set<uint32_t> map_holders;
  for (const CatalogEntry& entry : catalog) {
    if (!entry.is_table()) continue;
    SCOPED_TRACE(entry.name);
    TableDefinition def;
    s = ReadTableDefinition(*db.pages, entry.definition_page(), &def);
    ASSERT_OK(s);
    for (uint32_t p : def.chain) claim(p, "TDEF of " + entry.name);
    std::vector<uint32_t> owned, free;
    ASSERT_OK(ReadUsageMap(*db.pages, def.owned_pages_map, &owned));
    ASSERT_OK(ReadUsageMap(*db.pages, def.free_pages_map, &free));
    map_holders.insert({PointerPage(def.owned_pages_map), PointerPage(def.free_pages_map)});
    for (uint32_t p : owned) {
      claim(p, "data of " + entry.name);
      EXPECT_EQ(file[p * kPageSize], kPageTypeData);
      EXPECT_EQ(U32(file, p * kPageSize + kDataPageOwnerOffset), def.page) << "page " << p;
    }
    // The free map lists owned pages that still have room, so it must be a subset of the owned map
    // and claims nothing itself.
    for (uint32_t p : free) {
      EXPECT_TRUE(std::count(owned.begin(), owned.end(), p)) << "free page " << p << " not owned";
    }
    for (const LongValueMap& lv : def.long_value_maps) {
      std::vector<uint32_t> lval, lval_free;
      ASSERT_OK(ReadUsageMap(*db.pages, lv.owned_map, &lval));
      ASSERT_OK(ReadUsageMap(*db.pages, lv.free_map, &lval_free));
      map_holders.insert({PointerPage(lv.owned_map), PointerPage(lv.free_map)});
      for (uint32_t p : lval) {
        claim(p, "LVAL of " + entry.name + " column " + std::to_string(lv.column_number));
        EXPECT_EQ(U32(file, p * kPageSize + kDataPageOwnerOffset), kLvalOwner) << "page " << p;
      }
      for (uint32_t p : lval_free) EXPECT_TRUE(std::count(lval.begin(), lval.end(), p));
    }
    for (size_t i = 0; i < def.real_indexes.size(); ++i) {
      const RealIndex& x = def.real_indexes[i];
      std::vector<uint32_t> pages;
      ASSERT_OK(ReadUsageMap(*db.pages, x.usage_map, &pages));
      map_holders.insert(PointerPage(x.usage_map));
      EXPECT_TRUE(std::count(pages.begin(), pages.end(), x.root_page))
          << "index " << i << ": root page " << x.root_page << " not in its map";
      for (uint32_t p : pages) {
        claim(p, "index " + std::to_string(i) + " of " + entry.name);
        EXPECT_TRUE(file[p * kPageSize] == kPageTypeIndexLeaf ||
                    file[p * kPageSize] == kPageTypeIndexNode)
            << "page " << p;
        EXPECT_EQ(U32(file, p * kPageSize + kIndexPageOwnerOffset), def.page) << "page " << p;
      }
    }
    Table table;
    s = ScanTable(*db.pages, def, &table);
    ASSERT_OK(s);
    // The count stored in the definition must match the rows that a full scan really finds.
    EXPECT_EQ(def.row_count, table.row_count());
  }
  for (uint32_t p : map_holders) {
    claim(p, "usage maps");
    EXPECT_EQ(U32(file, p * kPageSize + kDataPageOwnerOffset), 0u);
  }
  for (uint32_t p = 0; p < page_count; ++p) {
    const size_t at = size_t{p} * kPageSize;
    // Bitmap pages that usage maps refer to are not claimed above, so a page without an owner is
    // accepted only if it has that type.
    if (owner[p].empty()) {
      EXPECT_EQ(file[at], kPageTypeUsageBitmap) << "page " << p << " belongs to nothing";
    }
    if (file[at] != kPageTypeData || p == 0) continue;
    // Free space = page size - 14 - 2 per row - the rows' bytes.
    const uint16_t rows = U16(file, at + kDataPageRowTableOffset - 2);
    // Rows are packed downwards from the page end, so each row ends where the one before it
    // starts. In a 4096-byte page with rows starting at 4000 and 3900, used is 96 + 100 = 196 and
    // the free space must be 4096 - 14 - 4 - 196 = 3882.
    size_t used = 0, end = kPageSize;
    for (uint16_t r = 0; r < rows; ++r) {
      const size_t start = U16(file, at + kDataPageRowTableOffset + 2 * r) & kRowOffsetMask;
      used += end - start;
      end = start;
    }
    EXPECT_EQ(U16(file, at + kDataPageFreeSpaceOffset),
              kPageSize - kDataPageRowTableOffset - 2 * rows - used)
        << "page " << p;
  }
}

}  // namespace quorvane::jet::testing
