// The catalog: see catalog.h.
#include "core/data/jet/catalog.h"

#include <string>

#include "core/data/jet/page_format.h"
#include "core/data/jet/scan.h"
#include "core/data/jet/table_definition.h"

namespace quorvane::jet {
namespace {

// Reads the catalog table into a list of entries and looks tables up in it by name. ReadCatalog
// takes the full table definition, narrows it to four checked columns, scans the rows with that
// and turns each into a CatalogEntry. FindTable then searches the finished list, so it needs no
// page access.
int FindColumn(const TableDefinition& d, std::string_view name) {
  for (size_t i = 0; i < d.columns.size(); ++i) {
    if (NamesEqual(d.columns[i].name, name)) return static_cast<int>(i);
  }
  return -1;
}

// A null or a value of another type counts as 0, so a row with no Type gets type 0 and is_table()
// is false for it.
int64_t AsInteger(const Value& v) {
  if (const int64_t* i = std::get_if<int64_t>(&v)) return *i;
  return 0;
}

}  // namespace

Status ReadCatalog(PageFile& pages, std::vector<CatalogEntry>* out) {
  TableDefinition full;
  Status s = ReadTableDefinition(pages, kCatalogDefinitionPage, &full);
  if (!s.ok()) return s;
  // Only the four columns that find tables are decoded, so that damage in the property blobs
  // (LvProp and friends) cannot hide the table list.
  static constexpr const char* kNeeded[] = {"Id", "Name", "Type", "Flags"};
  // Runs parallel to kNeeded: entry i is the type that column i must have.
  static constexpr uint8_t kTypes[] = {
      static_cast<uint8_t>(ColumnType::kLong), static_cast<uint8_t>(ColumnType::kText),
      static_cast<uint8_t>(ColumnType::kInteger), static_cast<uint8_t>(ColumnType::kLong)};
  TableDefinition d = full;
  d.columns.clear();
  for (size_t i = 0; i < 4; ++i) {
    int c = FindColumn(full, kNeeded[i]);
    if (c < 0 || full.columns[static_cast<size_t>(c)].type != kTypes[i]) {
      return Status::Corruption(std::string("MSysObjects has no ") + kNeeded[i] +
                                " column of the expected type");
    }
    d.columns.push_back(full.columns[static_cast<size_t>(c)]);
  }
  Table rows;
  s = ScanTable(pages, d, &rows);
  if (!s.ok()) return s;
  // Columns come back in col_num order: find each one again.
  int id = rows.FindColumn("Id"), name = rows.FindColumn("Name"), type = rows.FindColumn("Type"),
      flags = rows.FindColumn("Flags");
  // Cleared only once the scan has succeeded, so a failure leaves the caller's list as it was.
  out->clear();
  out->reserve(rows.row_count());
  for (size_t r = 0; r < rows.row_count(); ++r) {
    CatalogEntry e;
    e.id = static_cast<int32_t>(AsInteger(rows.at(r, static_cast<size_t>(id))));
    if (const auto* n = std::get_if<std::string>(&rows.at(r, static_cast<size_t>(name)))) {
      e.name = *n;
    }
    e.type = static_cast<int32_t>(AsInteger(rows.at(r, static_cast<size_t>(type))));
    e.flags = static_cast<uint32_t>(AsInteger(rows.at(r, static_cast<size_t>(flags))));
    e.location = rows.locations[r];
    out->push_back(std::move(e));
  }
  return Status::Ok();
}

// The first match in scan order wins. The pointer leads into `catalog`, so it lasts only until
// that vector changes or goes away.
const CatalogEntry* FindTable(const std::vector<CatalogEntry>& catalog, std::string_view name) {
  for (const CatalogEntry& e : catalog) {
    if (e.is_table() && NamesEqual(e.name, name)) return &e;
  }
  return nullptr;
}

}  // namespace quorvane::jet
