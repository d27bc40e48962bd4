// Tessaly databases made at test time by the engine's own builder: the three tables the
// program reads, with the rows a test asks for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"

namespace quorvane::testing {

// The checksum text that the main window's integrity check expects for `ad_count` ads.
std::string ValidChecksum(int64_t ad_count);

// One row per entry; each row holds one Value per column of its table, in the order of
// main_window::kTables (CKSUM: CheckSum, ReadUser, UserAgree; ADS: AdURL, TimeInterval; ROOMS:
// RoomName, RoomURL); a row without a table's last columns holds main_window::AbsentValue in
// them (Null, false for a yes/no).
struct TessalyRows {
  std::vector<std::vector<jet::Value>> cksum = {
      {ValidChecksum(1), false, std::string("Agreement text")}};
  std::vector<std::vector<jet::Value>> ads = {{std::string("http://ad/1"), int64_t{5}}};
  std::vector<std::vector<jet::Value>> rooms = {
      {std::string("Lobby"), std::string("http://room/lobby")}};
  // Long as the program makes it; text or double where a test needs "2.5" or an empty interval.
  jet::ColumnType interval_type = jet::ColumnType::kLong;
};

std::vector<jet::TableSpec> TessalyTables(const TessalyRows& rows);

// Writes the database to `path`; a failure of the builder fails the calling test (ASSERT).
void CreateTessaly(const std::string& path, const TessalyRows& rows);
void CreateDatabaseOrFail(const std::string& path, const std::vector<jet::TableSpec>& tables);

// Column `column` of row `row` of `table` as the engine reads the file now.
jet::Value ReadCell(const std::string& path, const std::string& table, size_t row,
                    const std::string& column);

}  // namespace quorvane::testing
