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

namespace {

// The scan proper. `sink` provides the cells of the next row (Prepare), takes a decoded row
// (Commit, with the row's bytes) and drops a row that failed to decode (Abort), so that a
// snapshot and a streaming reader share one loop.
template <typename Sink>
Status Scan(PageFile& pages, const TableDefinition& definition, Sink& sink) {
  std::vector<uint32_t> data_pages;
  Status s = ReadUsageMap(pages, definition.owned_pages_map, &data_pages);
  if (!s.ok()) return s.WithContext("owned pages");
  // The stored row count may be stale or damaged; it only sizes the first allocation, and never
  // beyond one cell per byte of the listed pages.
  const size_t columns = std::max<size_t>(definition.columns.size(), 1);
  sink.Begin(std::min<size_t>(definition.row_count, data_pages.size() * kPageSize / columns));
  RowDecoder decoder(pages, definition);
  for (uint32_t page_number : data_pages) {
    Page page;
    s = pages.ReadPage(page_number, &page);
    if (!s.ok()) return s;
    std::span<const uint8_t> bytes = page.bytes();
    // The owned-pages map and the page must agree, or the snapshot would miss or invent rows.
    if (!IsDataPageOf(bytes, definition.page)) {
      return Status::Corruption("page " + std::to_string(page_number) +
                                " is listed in the table's usage map but is not one of its data "
                                "pages");
    }
    uint16_t count = 0;
    s = DataPageRowCount(bytes, &count);
    if (!s.ok())
      return Status::Corruption("data page " + std::to_string(page_number) + ": " + s.message());
    const uint8_t* table = bytes.data() + kDataPageRowTableOffset;
    for (uint16_t slot = 0; slot < count; ++slot) {
      const uint16_t entry = LoadU16(table + 2 * slot);
      // 0x8000: deleted, or the new data of a moved row, which is yielded at its old slot.
      if ((entry & kRowDeletedFlag) != 0) continue;
      // Each step's status is its own variable, built in place: assigning one Status over
      // another costs a string move per step, per row.
      RowEntry e;
      if (Status entry_status = ReadRowEntry(bytes, page_number, count, slot, &e);
          !entry_status.ok()) {
        return entry_status;
      }
      if (e.start == e.end) {
        return Status::Corruption("data page " + std::to_string(page_number) + ", row " +
                                  std::to_string(slot) + " is empty");
      }
      std::span<const uint8_t> row = bytes.subspan(e.start, e.end - e.start);
      LocatedRow moved;
      if (e.moved) {
        if (Status moved_status =
                FollowMovedRow(pages, definition.page, page_number, slot, row, &moved);
            !moved_status.ok()) {
          return moved_status;
        }
        row = moved.bytes;
      }
      if (Status decoded = decoder.Decode(row, sink.Prepare()); !decoded.ok()) {
        sink.Abort();
        return Status::Corruption("data page " + std::to_string(page_number) + ", row " +
                                  std::to_string(slot) + ": " + decoded.message());
      }
      if (Status committed = sink.Commit(RowLocation{page_number, slot}, row); !committed.ok()) {
        return committed;
      }
    }
  }
  return Status::Ok();
}

class SnapshotSink {
 public:
  SnapshotSink(Table* table, size_t columns) : table_(table), columns_(columns) {}
  void Begin(size_t rows_hint) {
    table_->cells.reserve(rows_hint * columns_);
    table_->locations.reserve(rows_hint);
    table_->fingerprints.reserve(rows_hint);
  }
  Value* Prepare() {
    table_->cells.resize(table_->cells.size() + columns_);
    return table_->cells.data() + table_->cells.size() - columns_;
  }
  void Abort() { table_->cells.resize(table_->cells.size() - columns_); }
  Status Commit(RowLocation location, std::span<const uint8_t> row) {
    table_->locations.push_back(location);
    table_->fingerprints.push_back(RowFingerprint(row));
    return Status::Ok();
  }

 private:
  Table* table_;
  size_t columns_;
};

// VisitTable's: only the values, straight to the caller (no fingerprint, which nothing that
// visits needs, and no second callback layer).
class ValuesSink {
 public:
  ValuesSink(const std::function<void(std::span<const Value>)>& on_row, size_t columns)
      : on_row_(on_row), row_(columns) {}
  void Begin(size_t) {}
  Value* Prepare() { return row_.data(); }
  void Abort() {}
  Status Commit(RowLocation, std::span<const uint8_t>) {
    on_row_(std::span<const Value>(row_));
    return Status::Ok();
  }

 private:
  const std::function<void(std::span<const Value>)>& on_row_;
  std::vector<Value> row_;  // reused: its strings keep their capacity from row to row
};

}  // namespace

Status ScanTable(PageFile& pages, const TableDefinition& definition, Table* out) {
  out->columns = definition.columns;
  out->cells.clear();
  out->locations.clear();
  out->fingerprints.clear();
  SnapshotSink sink(out, definition.columns.size());
  return Scan(pages, definition, sink);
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
  if (!s.ok()) {
    return s.WithContext(s.names_file() ? std::string("Cannot list the tables")
                                        : "Cannot list the tables of " + path);
  }
  names->clear();
  for (const CatalogEntry& entry : catalog) {
    if (entry.is_user_table()) names->push_back(entry.name);
  }
  return Status::Ok();
}

namespace {

// Opens the file, finds table `name` in the catalog and reads its definition: the steps that
// every whole-table read shares. `context` and the file are put in front of any failure.
Status OpenTable(Env& env, const std::string& path, std::string_view name,
                 const std::string& context, DatabaseFile* db, std::string* catalog_name,
                 TableDefinition* definition) {
  std::vector<CatalogEntry> catalog;
  Status s = OpenAndReadCatalog(env, path, db, &catalog);
  if (!s.ok()) return s.WithContext(context, path);
  const CatalogEntry* entry = FindTable(catalog, name);
  if (entry == nullptr) {
    return Status::NotFound(context + " in " + path + ": the database has no such table");
  }
  s = ReadTableDefinition(*db->pages, entry->definition_page(), definition);
  if (!s.ok()) return s.WithContext(context, path);
  *catalog_name = entry->name;
  return Status::Ok();
}

}  // namespace

Status ReadTable(const std::string& path, std::string_view name, Table* out, Env& env) {
  const std::string context = "Cannot open table " + std::string(name);
  DatabaseFile db;
  Table table;
  TableDefinition definition;
  Status s = OpenTable(env, path, name, context, &db, &table.name, &definition);
  if (!s.ok()) return s;
  s = ScanTable(*db.pages, definition, &table);
  if (!s.ok()) return s.WithContext(context, path);
  table.definition_page = definition.page;
  *out = std::move(table);
  return Status::Ok();
}

Status VisitTable(const std::string& path, std::string_view name,
                  const std::function<void(const std::vector<Column>&)>& on_columns,
                  const std::function<void(std::span<const Value>)>& on_row, Env& env) {
  const std::string context = "Cannot open table " + std::string(name);
  DatabaseFile db;
  std::string catalog_name;
  TableDefinition definition;
  Status s = OpenTable(env, path, name, context, &db, &catalog_name, &definition);
  if (!s.ok()) return s;
  on_columns(definition.columns);
  ValuesSink sink(on_row, definition.columns.size());
  s = Scan(*db.pages, definition, sink);
  if (!s.ok()) return s.WithContext(context, path);
  return Status::Ok();
}

}  // namespace quorvane::jet
