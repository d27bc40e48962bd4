/*
 * Builds database files for tests from the program's own table definitions, and reads single cells
 * back through the engine. Rows given by a test are matched to their table by name, filled up to
 * the table's width and handed with the column specs to the builder. Builder and read errors
 * become failures of the running test.
 */
#include "tests/support/tessaly_db.h"

#include <gtest/gtest.h>

#include "core/windows/checksum.h"
#include "core/windows/tables.h"

namespace quorvane::testing {

std::string ValidChecksum(int64_t ad_count) {
  return main_window::ChecksumForAdCount(ad_count).value_or("no checksum");
}

std::vector<jet::TableSpec> TessalyTables(const TessalyRows& rows) {
  std::vector<jet::TableSpec> tables;
  for (const main_window::TableDef& def : main_window::kTables) {
    jet::TableSpec table{std::string(def.name), main_window::ColumnSpecs(def), {}};
    table.rows = def.name == main_window::kChecksumTable ? rows.cksum
                 : def.name == main_window::kAdsTable    ? rows.ads
                                                         : rows.rooms;
    // A row a test gives without the table's last columns holds in them what a description
    // that leaves their members out gives.
    for (std::vector<jet::Value>& row : table.rows) {
      // An ADS row holding just the URL gets one value, for TimeInterval; a full row is left
      // alone.
      for (size_t c = row.size(); c < def.columns.size(); ++c)
        row.push_back(main_window::AbsentValue(def.columns[c]));
    }
    if (def.name == main_window::kAdsTable) {
      for (jet::ColumnSpec& c : table.columns) {
        if (c.name == main_window::kTimeIntervalColumn) c.type = rows.interval_type;
        if (c.name == main_window::kTimeIntervalColumn && c.type == jet::ColumnType::kText)
          c.size = 50;
      }
    }
    tables.push_back(std::move(table));
  }
  return tables;
}

void CreateDatabaseOrFail(const std::string& path, const std::vector<jet::TableSpec>& tables) {
  jet::Status status = jet::CreateDatabase(path, tables);
  // ASSERT returns only from this function, so the calling test runs on after a failure unless it
  // checks for one.
  ASSERT_TRUE(status.ok()) << status.message();
}

void CreateTessaly(const std::string& path, const TessalyRows& rows) {
  CreateDatabaseOrFail(path, TessalyTables(rows));
}

jet::Value ReadCell(const std::string& path, const std::string& table, size_t row,
                    const std::string& column) {
  jet::Table t;
  jet::Status status = jet::ReadTable(path, table, &t);
  EXPECT_TRUE(status.ok()) << status.message();
  int c = t.FindColumn(column);
  EXPECT_GE(c, 0) << column;
  // EXPECT does not return, so failures are caught here before t is indexed. A row past the end
  // gives Null with no test failure, just like a stored Null.
  if (!status.ok() || c < 0 || row >= t.row_count()) return jet::Null{};
  return t.at(row, static_cast<size_t>(c));
}

}  // namespace quorvane::testing
