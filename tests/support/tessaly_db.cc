/*
 * Turns the rows a test supplies into table specifications, has the jet engine write them to a
 * file and reads single cells back, reporting engine errors as gtest failures.
 */
#include "tests/support/tessaly_db.h"

#include <gtest/gtest.h>

#include "core/main_window/checksum.h"

namespace quorvane::testing {

std::string ValidChecksum(int64_t ad_count) {
  return main_window::ChecksumForAdCount(ad_count).value_or("no checksum");
}

std::vector<jet::TableSpec> TessalyTables(const TessalyRows& rows) {
  using jet::ColumnType;
  return {
      {"CKSUM",
       {{"CheckSum", ColumnType::kText, 50},
        {"ReadUser", ColumnType::kBoolean, 0},
        {"UserAgree", ColumnType::kMemo, 0}},
       rows.cksum},
      {"ADS",
       {{"AdURL", ColumnType::kText, 255}, {"TimeInterval", rows.interval_type, 50}},
       rows.ads},
      {"ROOMS",
       {{"RoomName", ColumnType::kText, 100}, {"RoomURL", ColumnType::kText, 255}},
       rows.rooms},
  };
}

void CreateDatabaseOrFail(const std::string& path, const std::vector<jet::TableSpec>& tables) {
  jet::Status status = jet::CreateDatabase(path, tables);
  // A failed ASSERT returns from this function alone: the calling test is marked failed but runs
  // on.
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
  // EXPECT does not stop the function, so this guard keeps at() within range. A row past the end
  // gives Null without recording a failure.
  if (!status.ok() || c < 0 || row >= t.row_count()) return jet::Null{};
  return t.at(row, static_cast<size_t>(c));
}

}  // namespace quorvane::testing
