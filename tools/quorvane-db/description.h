// Database descriptions for `quorvane-db create`: a JSON text, in the Tessaly form or the
// generic one, turned into the table specs that the engine's builder writes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/windows/tables.h"

namespace quorvane::db {

// The program's three tables and their columns, as `create` writes them in the Tessaly form:
// the names the windows read (main_window::kTables has each column's type, size and key).
using main_window::kAdsTable;
using main_window::kAdUrlColumn;
using main_window::kCheckSumColumn;
using main_window::kChecksumTable;
using main_window::kReadUserColumn;
using main_window::kRoomNameColumn;
using main_window::kRoomsTable;
using main_window::kRoomUrlColumn;
using main_window::kTimeIntervalColumn;
using main_window::kUserAgreeColumn;

// The column types the Tessaly form has a member for: texts, yes/no values and whole numbers.
constexpr bool InTessalyForm(jet::ColumnType type) {
  return type == jet::ColumnType::kText || type == jet::ColumnType::kMemo ||
         type == jet::ColumnType::kBoolean || type == jet::ColumnType::kLong;
}

// Parses `json` (the text of a description file) into `*tables`.
// Tessaly form: {"agreement", "accepted" (optional, false), "ads": [{"url", "seconds"}],
// "rooms": [{"name", "url"}], "checksum" (optional)}; the stored checksum is the program's for
// the number of ads unless "checksum" gives the text (or null) to store instead. Its members are
// those of `form`'s columns, the program's tables unless a test gives tables of its own: the
// table without a `list` (at most one) has its row in the description's own members, each other
// one a list of its rows; a member of an optional column may be left out. Their columns must be
// of types InTessalyForm.
// Generic form: {"tables": [{"name", "columns": [{"name", "type", "size"}], "rows": [[...]]}]}.
// InvalidArgument for malformed JSON (line and column named) or a description that does not
// fit (the key, or the table, row and column named; rows count from 1).
[[nodiscard]] jet::Status ParseDescription(
    std::string_view json, std::vector<jet::TableSpec>* tables,
    std::span<const main_window::TableDef> form = main_window::kTables);

// Days since 1899-12-30 for "YYYY-MM-DDTHH:MM:SS[.mmm]", Access's own encoding (before 1899-12-30
// the whole days count back and the time of day still adds). False if the text is not of that
// form or names no real date and time.
bool ParseDateTime(std::string_view text, double* days);

}  // namespace quorvane::db
