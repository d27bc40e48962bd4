// Test databases made at test time by the engine's own builder, in a temporary folder that is
// removed again: the three Tessaly tables with the rows a test asks for.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"

namespace quorvane::testing {

// A fresh folder under the system's temporary directory, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// One row per entry; each row holds one Value per column of its table:
// CKSUM(CheckSum text, ReadUser boolean, UserAgree memo), ADS(AdURL text, TimeInterval long),
// ROOMS(RoomName text, RoomURL text).
// The checksum text that the main window's integrity check expects for `ad_count` ads.
std::string ValidChecksum(int64_t ad_count);

struct TessalyRows {
  std::vector<std::vector<jet::Value>> cksum = {
      {ValidChecksum(1), false, std::string("Agreement text")}};
  std::vector<std::vector<jet::Value>> ads = {{std::string("http://ad/1"), int64_t{5}}};
  std::vector<std::vector<jet::Value>> rooms = {
      {std::string("Lobby"), std::string("http://room/lobby")}};
};

std::vector<jet::TableSpec> TessalyTables(const TessalyRows& rows);

// Writes the database to `path`; a failure of the builder fails the calling test (ASSERT).
void CreateTessaly(const std::string& path, const TessalyRows& rows);
void CreateDatabaseOrFail(const std::string& path, const std::vector<jet::TableSpec>& tables);

// The whole file, for byte-identity checks.
std::vector<uint8_t> FileBytes(const std::string& path);

// Column `column` of row `row` of `table` as the engine reads the file now.
jet::Value ReadCell(const std::string& path, const std::string& table, size_t row,
                    const std::string& column);

}  // namespace quorvane::testing
