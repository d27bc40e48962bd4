/*
 * Makes small databases for tests and reads files and single cells back for checks. CreateTessaly
 * turns the rows a test supplies into table specs through TessalyTables, and CreateDatabaseOrFail
 * passes those to the engine's builder. ReadCell reads the table from the file at each call, so it
 * shows what a write left there. A TempDir must outlive the use of the files in its folder.
 */
#include "tests/core/test_database.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>

#include "core/main_window/checksum.h"

namespace quorvane::testing {

std::string ValidChecksum(int64_t ad_count) {
  return main_window::ChecksumForAdCount(ad_count).value_or("no checksum");
}

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorvane-core-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern becomes the real path only after this call.
  if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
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
       {{"AdURL", ColumnType::kText, 255}, {"TimeInterval", ColumnType::kLong, 0}},
       rows.ads},
      {"ROOMS",
       {{"RoomName", ColumnType::kText, 100}, {"RoomURL", ColumnType::kText, 255}},
       rows.rooms},
  };
}

void CreateDatabaseOrFail(const std::string& path, const std::vector<jet::TableSpec>& tables) {
  jet::Status status = jet::CreateDatabase(path, tables);
  ASSERT_TRUE(status.ok()) << status.message();
}

void CreateTessaly(const std::string& path, const TessalyRows& rows) {
  CreateDatabaseOrFail(path, TessalyTables(rows));
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

jet::Value ReadCell(const std::string& path, const std::string& table, size_t row,
                    const std::string& column) {
  jet::Table t;
  jet::Status status = jet::ReadTable(path, table, &t);
  EXPECT_TRUE(status.ok()) << status.message();
  int c = t.FindColumn(column);
  EXPECT_GE(c, 0) << column;
  // EXPECT_* lets the function run on, so a failed read, an unknown column or a row past the end
  // must return before at() is reached.
  if (!status.ok() || c < 0 || row >= t.row_count()) return jet::Null{};
  return t.at(row, static_cast<size_t>(c));
}

}  // namespace quorvane::testing
