// What `quorvane-db export` and `check` see in a Tessaly database: its description in the
// Tessaly form, and the problems that would stop the program on it.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "core/windows/tables.h"

namespace quorvane::db {

// The program's three tables, CKSUM, ADS and ROOMS in that order: main_window::kTables, or in
// tests the same tables with columns of their own.
using TessalyForm = std::span<const main_window::TableDef, 3>;

// The text that a bound text field shows for `value` of `column`: the program's own conversion
// (data::FromCell, then data::DisplayText with "."), so `check` and the program agree.
std::string BoundText(const jet::Value& value, const jet::Column& column);

// Reads CKSUM, ADS and ROOMS of `path` and writes their Tessaly description to `*json` (pretty,
// ending in a newline). "checksum" is there only when the stored text is not the one the
// program computes for the number of ads, so that an operator who edits the ads gets the right
// checksum from `create`. What the form cannot hold (a missing table or column, further rows of
// CKSUM, further columns, values that are not of the program's kind) is left out or written as
// its text, with one line in `*warnings` each. Every column of `form` has its member, one that
// is Null as null (false for a yes/no), whether its member is optional or not.
// Fails only when the file cannot be read (refused, damaged, unreadable).
[[nodiscard]] jet::Status ExportTessaly(const std::string& path, std::string* json,
                                        std::vector<std::string>* warnings,
                                        TessalyForm form = main_window::kTables);

struct CheckResult {
  std::vector<std::string> problems;  // one line each; empty when the program will run
  size_t ads = 0;
  size_t rooms = 0;
  size_t verify_findings = 0;  // of the problems, those that `verify` also reports
};

// Checks that the program will run on `path`: the three tables and their columns, a first CKSUM
// row and an ADS row, every ad interval a whole number from 1 to 32767, the number of ads within
// the checksum's range, and the stored checksum equal to the one the program computes; and
// what `verify` finds in those three tables (pages, maps, indexes).
// Fails only when the file cannot be read; problems of its content go to `result->problems`.
[[nodiscard]] jet::Status CheckTessaly(const std::string& path, CheckResult* result,
                                       TessalyForm form = main_window::kTables);

}  // namespace quorvane::db
