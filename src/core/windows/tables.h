// The tables and columns of the database that the windows read and write, defined once: their
// names, and the type and size of each column as a database made for the program has it. The
// tool's `create`, `export` and `check` and the test databases are all built from this table.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"

namespace quorvane::main_window {

// One row (the first is the one read): the agreement, its acceptance, the stored checksum.
inline constexpr std::string_view kChecksumTable = "CKSUM";
inline constexpr std::string_view kCheckSumColumn = "CheckSum";
inline constexpr std::string_view kReadUserColumn = "ReadUser";
inline constexpr std::string_view kUserAgreeColumn = "UserAgree";

// One row per ad, in the order shown.
inline constexpr std::string_view kAdsTable = "ADS";
inline constexpr std::string_view kTimeIntervalColumn = "TimeInterval";
inline constexpr std::string_view kAdUrlColumn = "AdURL";

// One row per chat room.
inline constexpr std::string_view kRoomsTable = "ROOMS";
inline constexpr std::string_view kRoomNameColumn = "RoomName";
inline constexpr std::string_view kRoomUrlColumn = "RoomURL";

// Whether a description of the database (the JSON that `quorvane-db create` reads) must give a
// column's member. A column added to a table later is optional, so that every description
// written before it still makes a database: without its member, a row holds what a column added
// to an existing table holds, AbsentValue. A required member left out is refused, so that a
// misspelt or forgotten member is not stored as a Null.
enum class Member : uint8_t { kRequired, kOptional };

// A column as a database made for the program has it. `key` is the member that holds its value
// in a description of the database (`quorvane-db create` and `export`).
struct ColumnDef {
  std::string_view name;
  jet::ColumnType type;
  uint16_t size;  // text: the most characters a value may have; else 0
  std::string_view key;
  Member member = Member::kRequired;
};

// What a row holds in `column` when it is given no value: Null, or false for a yes/no, which
// Jet cannot hold as Null.
inline jet::Value AbsentValue(const ColumnDef& column) {
  if (column.type == jet::ColumnType::kBoolean) return false;
  return jet::Null{};
}

// A table and its columns in the order the file has them. In a description, `list` is the
// member that holds one object per row and `item` what a row is called in a message ("ad 2");
// both are empty for CKSUM, whose one row is the description's own members.
struct TableDef {
  std::string_view name;
  std::span<const ColumnDef> columns;
  std::string_view list;
  std::string_view item;
};

// A checksum text is at most 22 characters ("-d.dddddddddddddE-NN"); 50 leaves room for a
// repair text. Addresses and names take the most a Jet text column holds, 255. A description
// may leave out "accepted" (not yet accepted) and "checksum", which `create` then computes from
// the number of ads rather than storing a Null.
inline constexpr std::array kChecksumColumns = {
    ColumnDef{kCheckSumColumn, jet::ColumnType::kText, 50, "checksum", Member::kOptional},
    ColumnDef{kReadUserColumn, jet::ColumnType::kBoolean, 0, "accepted", Member::kOptional},
    ColumnDef{kUserAgreeColumn, jet::ColumnType::kMemo, 0, "agreement"},
};
inline constexpr std::array kAdsColumns = {
    ColumnDef{kAdUrlColumn, jet::ColumnType::kText, 255, "url"},
    ColumnDef{kTimeIntervalColumn, jet::ColumnType::kLong, 0, "seconds"},
};
inline constexpr std::array kRoomsColumns = {
    ColumnDef{kRoomNameColumn, jet::ColumnType::kText, 255, "name"},
    ColumnDef{kRoomUrlColumn, jet::ColumnType::kText, 255, "url"},
};

inline constexpr TableDef kChecksumTableDef{kChecksumTable, kChecksumColumns, "", ""};
inline constexpr TableDef kAdsTableDef{kAdsTable, kAdsColumns, "ads", "ad"};
inline constexpr TableDef kRoomsTableDef{kRoomsTable, kRoomsColumns, "rooms", "room"};
// In the order a database made for the program has them.
inline constexpr std::array kTables = {kChecksumTableDef, kAdsTableDef, kRoomsTableDef};

// The columns of `table` as the engine's builder writes them.
inline std::vector<jet::ColumnSpec> ColumnSpecs(const TableDef& table) {
  std::vector<jet::ColumnSpec> specs;
  for (const ColumnDef& c : table.columns) specs.push_back({std::string(c.name), c.type, c.size});
  return specs;
}

// An ad's interval: a whole number of seconds from 1 to 32767, the range a 16-bit count of
// ticks can equal. Any other value (NaN included) would keep the ad up for good.
inline constexpr double kMinInterval = 1;
inline constexpr double kMaxInterval = 32767;
inline bool IsAdInterval(double seconds) {
  return seconds >= kMinInterval && seconds <= kMaxInterval && std::floor(seconds) == seconds;
}

}  // namespace quorvane::main_window
