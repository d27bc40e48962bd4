/*
 * Reads the tables CKSUM, ADS and ROOMS and either turns them into the JSON description or lists
 * what would stop the program on them. Both entry points take the same path: load the three
 * tables, with a missing one noted and not treated as a failure, look up column positions, with -1
 * for an absent column, and convert cells to text through data::FromCell and data::DisplayText.
 * Export gathers warnings and builds an ordered JSON object that is printed at the end; the check
 * gathers problems and finishes with the engine's own verification. Nothing is kept between calls.
 */
#include "quorvane-db/tessaly.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <utility>

#include "core/data/value.h"
#include "core/frame/numbers.h"
#include "core/main_window/checksum.h"
#include "quorvane-db/description.h"

namespace quorvane::db {
namespace {

using jet::Status;
using jet::Value;

// A table as far as the file has it: `present` is false when the catalog lacks it.
struct Loaded {
  // To be tested before `table` is used. A position of 0 or more from ColumnOf proves it true as
  // well, and several places below rely on that.
  bool present = false;
  jet::Table table;
};

// A missing table comes back as Ok with `present` still false, so that the callers can go on and
// name all missing tables in one run. Other errors are passed up. `present` is never reset here,
// so *out must be fresh.
Status Load(const std::string& path, std::string_view name, Loaded* out) {
  Status s = jet::ReadTable(path, name, &out->table);
  if (s.IsNotFound()) return Status::Ok();
  if (!s.ok()) return s;
  out->present = true;
  return Status::Ok();
}

std::string TypeName(uint8_t type) {
  const jet::ColumnTypeNames* names = jet::FindColumnTypeNames(type);
  // A type without a name is shown by its number, for example "type 200" if 200 has none.
  if (names == nullptr || names->tool.empty()) return "type " + std::to_string(type);
  return std::string(names->tool);
}

// Memo counts as text, so a memo column raises no warning on export.
bool IsTextType(uint8_t type) {
  return type == static_cast<uint8_t>(jet::ColumnType::kText) ||
         type == static_cast<uint8_t>(jet::ColumnType::kMemo);
}

// Whole seconds from 1 to 32767 as the program reads an interval's text, or why not.
std::optional<std::string> IntervalProblem(const std::string& text) {
  if (text.empty()) return "is empty";
  const std::optional<double> number = frame::TextToDouble(text, ".");
  if (!number) return "\"" + text + "\" is not a number";
  // "2.5" fails because its floor is 2, and "0" because it is below 1. Both ends of the range, 1
  // and 32767, pass.
  if (*number != std::floor(*number) || *number < 1 || *number > 32767)
    return "\"" + text + "\" is not a whole number from 1 to 32767";
  return std::nullopt;
}

// Column `name` of `loaded`, or -1; a missing column adds `problem` to `*lines`.
int ColumnOf(const Loaded& loaded, std::string_view name, std::vector<std::string>* lines,
             const std::string& problem_prefix) {
  // A missing table has been reported by the caller already; a line for each of its columns would
  // only repeat that.
  if (!loaded.present) return -1;
  const int c = loaded.table.FindColumn(name);
  // The name is attached directly, so the prefix must end in a space, as in "table ADS has no
  // column ".
  if (c < 0) lines->push_back(problem_prefix + std::string(name));
  return c;
}

using Json = nlohmann::ordered_json;

// A text-like field for export: what the program reads as Null (binary data included) as null,
// anything else as the text the program shows.
Json TextField(const jet::Table& table, size_t row, int column) {
  // An absent column gives null for each row, so the export loops need no test of their own.
  if (column < 0) return nullptr;
  const jet::Column& c = table.columns[static_cast<size_t>(column)];
  const data::Value v = data::FromCell(table.at(row, static_cast<size_t>(column)), c);
  // Null is tested before the conversion to text, which keeps a Null cell (null) apart from an
  // empty text ("").
  if (data::IsNull(v)) return nullptr;
  return data::DisplayText(v, frame::NumberFormat{});
}

// Warns once per column that the Tessaly form keeps as text although the file has another type.
void WarnIfNotText(const Loaded& loaded, int column, std::vector<std::string>* warnings) {
  // An absent column has no type to look at, and ColumnOf has reported it.
  if (column < 0) return;
  const jet::Column& c = loaded.table.columns[static_cast<size_t>(column)];
  if (!IsTextType(c.type)) {
    warnings->push_back("table " + loaded.table.name + ", column " + c.name + " is " +
                        TypeName(c.type) + ", not text: its values are exported as text");
  }
}

// `known` must name the columns that ExportTessaly looks up for this table. A column that is read
// there but left out here would be reported as not exported although it is.
void WarnExtraColumns(const Loaded& loaded, std::initializer_list<std::string_view> known,
                      std::vector<std::string>* warnings) {
  if (!loaded.present) return;
  for (const jet::Column& c : loaded.table.columns) {
    bool is_known = false;
    for (std::string_view k : known) is_known = is_known || jet::NamesEqual(c.name, k);
    if (!is_known) {
      warnings->push_back("table " + loaded.table.name + ", column " + c.name +
                          " is not exported: the description has no place for it");
    }
  }
}

// Pretty JSON with one ad or room per line, which is easier to edit than one key per line.
std::string Pretty(const Json& description) {
  // Bytes that are not valid UTF-8 are written as U+FFFD. With the library's default handler, dump
  // would throw on them and the export would yield nothing.
  const auto scalar = [](const Json& v) {
    return v.dump(-1, ' ', false, Json::error_handler_t::replace);
  };
  std::string out = "{";
  bool first_key = true;
  for (const auto& [key, value] : description.items()) {
    // The separator goes before each key and not after it, so no comma is left behind the last
    // one. Elements and members below do the same.
    out += first_key ? "\n  " : ",\n  ";
    first_key = false;
    out += scalar(key) + ": ";
    if (!value.is_array()) {
      out += scalar(value);
      continue;
    }
    // Keeps an empty list as "[]" on its line instead of two brackets on separate lines.
    if (value.empty()) {
      out += "[]";
      continue;
    }
    out += "[";
    for (size_t i = 0; i < value.size(); ++i) {
      out += i == 0 ? "\n    {" : ",\n    {";
      bool first_member = true;
      for (const auto& [member, member_value] : value[i].items()) {
        out += first_member ? "" : ", ";
        first_member = false;
        out += scalar(member) + ": " + scalar(member_value);
      }
      out += "}";
    }
    out += "\n  ]";
  }
  return out + "\n}\n";
}

}  // namespace

// Gives a string in every case, where TextField would give null for a Null cell; the check
// therefore tests for an empty text.
std::string BoundText(const Value& value, const jet::Column& column) {
  return data::DisplayText(data::FromCell(value, column), frame::NumberFormat{});
}

Status ExportTessaly(const std::string& path, std::string* json,
                     std::vector<std::string>* warnings) {
  Loaded cksum, ads, rooms;
  // Only these three loads can fail. They come before the first warning and before *json is
  // assigned, so on failure both outputs are as the caller passed them.
  if (Status s = Load(path, kChecksumTable, &cksum); !s.ok()) return s;
  if (Status s = Load(path, kAdsTable, &ads); !s.ok()) return s;
  if (Status s = Load(path, kRoomsTable, &rooms); !s.ok()) return s;
  if (!cksum.present) warnings->push_back("table CKSUM is missing");
  if (!ads.present) warnings->push_back("table ADS is missing");
  if (!rooms.present) warnings->push_back("table ROOMS is missing");

  std::vector<std::string> missing;
  const int checksum_col = ColumnOf(cksum, kCheckSumColumn, &missing, "table CKSUM has no column ");
  const int read_user_col =
      ColumnOf(cksum, kReadUserColumn, &missing, "table CKSUM has no column ");
  const int agree_col = ColumnOf(cksum, kUserAgreeColumn, &missing, "table CKSUM has no column ");
  const int ad_url_col = ColumnOf(ads, kAdUrlColumn, &missing, "table ADS has no column ");
  const int interval_col = ColumnOf(ads, kTimeIntervalColumn, &missing, "table ADS has no column ");
  const int room_name_col =
      ColumnOf(rooms, kRoomNameColumn, &missing, "table ROOMS has no column ");
  const int room_url_col = ColumnOf(rooms, kRoomUrlColumn, &missing, "table ROOMS has no column ");
  warnings->insert(warnings->end(), missing.begin(), missing.end());
  WarnExtraColumns(cksum, {kCheckSumColumn, kReadUserColumn, kUserAgreeColumn}, warnings);
  WarnExtraColumns(ads, {kAdUrlColumn, kTimeIntervalColumn}, warnings);
  WarnExtraColumns(rooms, {kRoomNameColumn, kRoomUrlColumn}, warnings);
  // TimeInterval is left out because its values are judged one by one in the loop over the ads,
  // and CheckSum and ReadUser have their own handling.
  WarnIfNotText(cksum, agree_col, warnings);
  WarnIfNotText(ads, ad_url_col, warnings);
  WarnIfNotText(rooms, room_name_col, warnings);
  WarnIfNotText(rooms, room_url_col, warnings);

  // The object keeps the order of insertion, so the order of the assignments below is the order of
  // the printed keys: agreement, accepted, checksum if needed, ads, rooms.
  Json out = Json::object();
  // True only if CKSUM is present and row 0 exists; the reads of row 0 below are guarded by it.
  const bool has_first_row = cksum.present && cksum.table.row_count() > 0;
  if (cksum.present && cksum.table.row_count() == 0) warnings->push_back("table CKSUM has no rows");
  if (cksum.present && cksum.table.row_count() > 1) {
    warnings->push_back("table CKSUM has " + std::to_string(cksum.table.row_count()) +
                        " rows: only the first is exported");
  }
  out["agreement"] = has_first_row ? TextField(cksum.table, 0, agree_col) : Json(nullptr);
  bool accepted = false;
  if (has_first_row && read_user_col >= 0) {
    const Value& v = cksum.table.at(0, static_cast<size_t>(read_user_col));
    // The column may have another type in this file. get_if gives null for that, where std::get
    // would throw.
    if (const bool* b = std::get_if<bool>(&v)) {
      accepted = *b;
    } else {
      warnings->push_back("table CKSUM, column ReadUser is not yes/no: exported as false");
    }
  }
  out["accepted"] = accepted;

  // A missing ADS table counts as 0 ads, and the stored checksum is then compared with the one for
  // 0 ads.
  const size_t ad_count = ads.present ? ads.table.row_count() : 0;
  if (has_first_row && checksum_col >= 0) {
    const Json stored = TextField(cksum.table, 0, checksum_col);
    const std::optional<std::string> computed =
        main_window::ChecksumForAdCount(static_cast<int64_t>(ad_count));
    // The order of the tests matters: `computed` is dereferenced only if it is set, and
    // get<std::string>() would throw on a null. The stored value is printed when no checksum
    // exists for this number of ads, when it is null, or when its text differs; a match leaves the
    // key out.
    if (!computed || stored.is_null() || stored.get<std::string>() != *computed)
      out["checksum"] = stored;
  }

  Json ad_list = Json::array();
  // Row numbers counted from 1, for the warning below.
  std::vector<size_t> text_intervals;
  for (size_t r = 0; r < ad_count; ++r) {
    Json ad = Json::object();
    ad["url"] = TextField(ads.table, r, ad_url_col);
    Json seconds = TextField(ads.table, r, interval_col);
    // A null, from a Null cell or an absent column, is exported as null and is not counted in
    // text_intervals.
    if (seconds.is_string()) {
      // A whole number's digits go out as that number, since the program sees only the text.
      const std::string text = seconds.get<std::string>();
      const std::optional<double> number = frame::TextToDouble(text, ".");
      // The number replaces the text only if printing it gives the same characters back: "10"
      // becomes 10, while "10.5" fails the floor test and " 10" could not survive the comparison.
      // The limit is tested before the cast because converting a double outside int64_t's range is
      // undefined.
      if (number && *number == std::floor(*number) && std::fabs(*number) <= 2147483647.0 &&
          std::to_string(static_cast<int64_t>(*number)) == text) {
        seconds = static_cast<int64_t>(*number);
      } else {
        text_intervals.push_back(r + 1);
      }
    }
    ad["seconds"] = std::move(seconds);
    ad_list.push_back(std::move(ad));
  }
  if (!text_intervals.empty()) {
    std::string rows;
    // The warning lists at most ten rows but gives the full count: with 12 such rows it says 12,
    // names ten and ends in ", ...".
    for (size_t i = 0; i < text_intervals.size() && i < 10; ++i)
      rows += (i > 0 ? ", " : "") + std::to_string(text_intervals[i]);
    if (text_intervals.size() > 10) rows += ", ...";
    warnings->push_back("table ADS: " + std::to_string(text_intervals.size()) +
                        " intervals are no whole numbers and are exported as text, which "
                        "`create` refuses (rows " +
                        rows + ")");
  }
  out["ads"] = std::move(ad_list);

  Json room_list = Json::array();
  const size_t room_count = rooms.present ? rooms.table.row_count() : 0;
  for (size_t r = 0; r < room_count; ++r) {
    Json room = Json::object();
    room["name"] = TextField(rooms.table, r, room_name_col);
    room["url"] = TextField(rooms.table, r, room_url_col);
    room_list.push_back(std::move(room));
  }
  out["rooms"] = std::move(room_list);

  *json = Pretty(out);
  return Status::Ok();
}

// Collects every problem it can reach instead of stopping at the first, so each section guards
// itself against tables or columns found missing earlier. If the verification at the end fails to
// read the file, *result already holds the earlier findings; RunCheck then prints only the status.
Status CheckTessaly(const std::string& path, CheckResult* result) {
  *result = CheckResult();
  Loaded cksum, ads, rooms;
  if (Status s = Load(path, kChecksumTable, &cksum); !s.ok()) return s;
  if (Status s = Load(path, kAdsTable, &ads); !s.ok()) return s;
  if (Status s = Load(path, kRoomsTable, &rooms); !s.ok()) return s;
  std::vector<std::string>& problems = result->problems;

  if (!cksum.present) problems.push_back("table CKSUM is missing");
  if (!ads.present) problems.push_back("table ADS is missing");
  if (!rooms.present) problems.push_back("table ROOMS is missing");
  const int checksum_col =
      ColumnOf(cksum, kCheckSumColumn, &problems, "table CKSUM has no column ");
  const int read_user_col =
      ColumnOf(cksum, kReadUserColumn, &problems, "table CKSUM has no column ");
  // Called only for the line it adds when the column is absent. The positions are not kept, since
  // no value of UserAgree, of the ad address or of ROOMS is examined here.
  ColumnOf(cksum, kUserAgreeColumn, &problems, "table CKSUM has no column ");
  ColumnOf(ads, kAdUrlColumn, &problems, "table ADS has no column ");
  const int interval_col =
      ColumnOf(ads, kTimeIntervalColumn, &problems, "table ADS has no column ");
  ColumnOf(rooms, kRoomNameColumn, &problems, "table ROOMS has no column ");
  ColumnOf(rooms, kRoomUrlColumn, &problems, "table ROOMS has no column ");

  // A position of 0 or more means that CKSUM was loaded, so `present` need not be tested again.
  if (read_user_col >= 0) {
    const jet::Column& c = cksum.table.columns[static_cast<size_t>(read_user_col)];
    if (c.type != static_cast<uint8_t>(jet::ColumnType::kBoolean)) {
      problems.push_back("table CKSUM, column ReadUser is " + TypeName(c.type) +
                         ", not yes/no: the acceptance cannot be stored in it");
    } else if (c.indexed) {
      // An index holds its own copy of the column's values, which a change to the row alone would
      // leave behind. The accept and reset commands write this column in place.
      problems.push_back(
          "table CKSUM, column ReadUser is part of an index: the acceptance cannot be written "
          "in place");
    }
  }
  if (cksum.present && cksum.table.row_count() == 0) problems.push_back("table CKSUM has no rows");
  if (ads.present && ads.table.row_count() == 0) problems.push_back("table ADS has no rows");

  result->ads = ads.present ? ads.table.row_count() : 0;
  result->rooms = rooms.present ? rooms.table.row_count() : 0;
  // Guarantees that ADS is present. Without the column there is one problem for the column and
  // none for its rows.
  if (interval_col >= 0) {
    const jet::Column& column = ads.table.columns[static_cast<size_t>(interval_col)];
    for (size_t r = 0; r < ads.table.row_count(); ++r) {
      const std::optional<std::string> why =
          IntervalProblem(BoundText(ads.table.at(r, static_cast<size_t>(interval_col)), column));
      // Rows are counted from 1 in messages: index 0 with the text "2.5" gives `table ADS, row 1:
      // TimeInterval "2.5" is not a whole number from 1 to 32767`.
      if (why)
        problems.push_back("table ADS, row " + std::to_string(r + 1) + ": TimeInterval " + *why);
    }
  }

  // With ADS missing or empty the checksum is not looked at; that state has been reported above,
  // and a checksum for 0 ads would only add a second line for the same cause.
  if (ads.present && result->ads > 0) {
    const std::optional<std::string> computed =
        main_window::ChecksumForAdCount(static_cast<int64_t>(result->ads));
    // No checksum exists for this many ads. The stored text is still tested below for being empty
    // or no number, but there is nothing to compare it with.
    if (!computed) {
      problems.push_back("table ADS has " + std::to_string(result->ads) + " rows, more than the " +
                         std::to_string(main_window::kMaxAds) + " ads the checksum allows");
    }
    // The position shows that CKSUM is present but not that it has a row, so the rows are tested
    // before row 0 is read.
    if (checksum_col >= 0 && cksum.table.row_count() > 0) {
      const jet::Column& column = cksum.table.columns[static_cast<size_t>(checksum_col)];
      const std::string stored =
          BoundText(cksum.table.at(0, static_cast<size_t>(checksum_col)), column);
      // The program first reads the stored text as a number; only then does it compare.
      if (stored.empty()) {
        problems.push_back("table CKSUM, row 1: CheckSum is empty");
      } else if (!frame::TextToDouble(stored, ".")) {
        problems.push_back("table CKSUM, row 1: CheckSum \"" + stored + "\" is not a number");
      } else if (computed && stored != *computed) {
        // The comparison is one of characters, not of values: a text with an extra leading zero is
        // reported even if it reads as the same number.
        problems.push_back("table CKSUM, row 1: CheckSum \"" + stored +
                           "\" is not the checksum for " + std::to_string(result->ads) +
                           " ads, \"" + *computed + "\"");
      }
    }
  }

  // What a strict reader finds in the three tables: their pages, maps and indexes.
  jet::VerifyOptions options;
  // Restricts the verification to the tables that the program uses, so damage confined to another
  // table is not asked for here.
  options.tables = {std::string(kChecksumTable), std::string(kAdsTable), std::string(kRoomsTable)};
  jet::VerifyReport report;
  if (Status s = jet::VerifyDatabase(path, options, &report); !s.ok()) return s;
  // Findings join the same list as the other problems, so a single one is enough to make the check
  // command exit with 1.
  for (const jet::Finding& f : report.findings) problems.push_back(jet::FormatFinding(f));
  // These findings are already among `problems`; the count tells how many of the entries they are
  // and must not be added to the list's size.
  result->verify_findings = report.findings.size();
  return Status::Ok();
}

}  // namespace quorvane::db
