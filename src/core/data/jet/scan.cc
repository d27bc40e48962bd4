// The full-table scan, and the public reading entry points built on it.
#include "core/data/jet/scan.h"

#include <algorithm>
#include <string>

#include "core/data/jet/byte_reader.h"
#include "core/data/jet/catalog.h"
#include "core/data/jet/header.h"
#include "core/data/jet/page_format.h"
#include "core/data/jet/row.h"
#include "core/data/jet/usage_map.h"

namespace quorvane::jet {

Status ScanTable(PageFile& pages, const TableDefinition& definition, Table* out) {
  std::vector<uint32_t> data_pages;
  Status s = ReadUsageMap(pages, definition.owned_pages_map, &data_pages);
  if (!s.ok()) return s.WithContext("owned pages");
  out->columns = definition.columns;
  out->cells.clear();
  out->locations.clear();
  out->fingerprints.clear();
  // The stored row count may be stale; it only sizes the first allocation, capped by what
  // the listed pages could hold.
  const size_t rows_hint =
      std::min<size_t>(definition.row_count, data_pages.size() * size_t{kMaxRowsPerPage});
  out->cells.reserve(rows_hint * definition.columns.size());
  out->locations.reserve(rows_hint);
  out->fingerprints.reserve(rows_hint);

  RowDecoder decoder(pages, definition);
  for (uint32_t page_number : data_pages) {
    Page page;
    s = pages.ReadPage(page_number, &page);
    if (!s.ok()) return s;
    std::span<const uint8_t> bytes = page.bytes();
    // The owned-pages map and the page must agree, or the snapshot would miss or invent rows.
    if (bytes[0] != kPageTypeData ||
        LoadU32(bytes.data() + kDataPageOwnerOffset) != definition.page) {
      return Status::Corruption("page " + std::to_string(page_number) +
                                " is listed in the table's usage map but is not one of its data "
                                "pages");
    }
    uint16_t count = 0;
    s = DataPageRowCount(bytes, &count);
    if (!s.ok()) return Status::Corruption("data page " + std::to_string(page_number) + ": " +
                                           s.message());
    const uint8_t* table = bytes.data() + kDataPageRowTableOffset;
    for (uint16_t slot = 0; slot < count; ++slot) {
      const uint16_t entry = LoadU16(table + 2 * slot);
      // 0x8000: deleted, or the new data of a moved row, which is yielded at its old slot.
      if ((entry & kRowDeletedFlag) != 0) continue;
      RowEntry e;
      s = ReadRowEntry(bytes, page_number, slot, &e);
      if (!s.ok()) return s;
      if (e.start == e.end) {
        return Status::Corruption("data page " + std::to_string(page_number) + ", row " +
                                  std::to_string(slot) + " is empty");
      }
      std::span<const uint8_t> row = bytes.subspan(e.start, e.end - e.start);
      LocatedRow moved;
      if (e.moved) {
        s = FollowMovedRow(pages, definition.page, page_number, slot, row, &moved);
        if (!s.ok()) return s;
        row = moved.bytes;
      }
      s = decoder.Decode(row, &out->cells);
      if (!s.ok()) {
        return Status::Corruption("data page " + std::to_string(page_number) + ", row " +
                                  std::to_string(slot) + ": " + s.message());
      }
      out->locations.push_back(RowLocation{page_number, slot});
      out->fingerprints.push_back(RowFingerprint(row));
    }
  }
  return Status::Ok();
}

namespace {

Status OpenAndReadCatalog(Env& env, const std::string& path, DatabaseFile* db,
                          std::vector<CatalogEntry>* catalog) {
  Status s = OpenDatabaseFile(env, path, db);
  if (!s.ok()) return s;
  s = ReadCatalog(*db->pages, catalog);
  if (!s.ok()) return s.WithContext("catalog");
  return Status::Ok();
}

}  // namespace

Status ListUserTables(const std::string& path, std::vector<std::string>* names, Env& env) {
  DatabaseFile db;
  std::vector<CatalogEntry> catalog;
  Status s = OpenAndReadCatalog(env, path, &db, &catalog);
  if (!s.ok()) return s.WithContext("Cannot list the tables of " + path);
  names->clear();
  for (const CatalogEntry& entry : catalog) {
    if (entry.is_user_table()) names->push_back(entry.name);
  }
  return Status::Ok();
}

Status ReadTable(const std::string& path, std::string_view name, Table* out, Env& env) {
  const std::string context = "Cannot open table " + std::string(name) + " in " + path;
  DatabaseFile db;
  std::vector<CatalogEntry> catalog;
  Status s = OpenAndReadCatalog(env, path, &db, &catalog);
  if (!s.ok()) return s.WithContext(context);
  const CatalogEntry* entry = FindTable(catalog, name);
  if (entry == nullptr) return Status::NotFound(context + ": the database has no such table");
  TableDefinition definition;
  s = ReadTableDefinition(*db.pages, entry->definition_page(), &definition);
  if (!s.ok()) return s.WithContext(context);
  Table table;
  s = ScanTable(*db.pages, definition, &table);
  if (!s.ok()) return s.WithContext(context);
  table.name = entry->name;
  table.definition_page = definition.page;
  *out = std::move(table);
  return Status::Ok();
}

}  // namespace quorvane::jet
