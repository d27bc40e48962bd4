#include "quorvane-db/tessaly.h"

#include <array>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/data/value.h"
#include "core/frame/numbers.h"
#include "core/windows/checksum.h"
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

// The program's three tables as `form` defines them and the file has them, and where each of
// their columns is: column[t][c] for column c of table t, -1 when missing.
struct Tessaly {
  explicit Tessaly(TessalyForm f) : form(f) {}
  TessalyForm form;
  std::array<Loaded, TessalyForm::extent> tables;
  std::array<std::vector<int>, TessalyForm::extent> column;
};

Status LoadTessaly(const std::string& path, Tessaly* out) {
  for (size_t t = 0; t < out->form.size(); ++t) {
    if (Status s = Load(path, out->form[t].name, &out->tables[t]); !s.ok()) return s;
  }
  return Status::Ok();
}

std::string TypeName(uint8_t type) {
  const jet::ColumnTypeFacts* names = jet::FindColumnType(type);
  if (names == nullptr || names->tool.empty()) return "type " + std::to_string(type);
  return std::string(names->tool);
}

// The positions of the three tables in a TessalyForm.
constexpr size_t kCksum = 0, kAds = 1, kRooms = 2;
static_assert(main_window::kTables[kCksum].name == kChecksumTable &&
              main_window::kTables[kAds].name == kAdsTable &&
              main_window::kTables[kRooms].name == kRoomsTable);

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
  if (!main_window::IsAdInterval(*number))
    return "\"" + text + "\" is not a whole number from 1 to 32767";
  return std::nullopt;
}

// Where each column of each table is: "table T is missing" for each missing table, then
// "table T has no column C" for each missing column of a table that is there, go to `*lines`.
void FindColumns(Tessaly* db, std::vector<std::string>* lines) {
  for (size_t t = 0; t < db->tables.size(); ++t) {
    if (!db->tables[t].present)
      lines->push_back("table " + std::string(db->form[t].name) + " is missing");
  }
  for (size_t t = 0; t < db->tables.size(); ++t) {
    const Loaded& loaded = db->tables[t];
    for (const main_window::ColumnDef& def : db->form[t].columns) {
      const int c = loaded.present ? loaded.table.FindColumn(def.name) : -1;
      if (loaded.present && c < 0) {
        lines->push_back("table " + std::string(db->form[t].name) + " has no column " +
                         std::string(def.name));
      }
      db->column[t].push_back(c);
    }
  }
}

// Where column `name` of table `t` is in the file, or -1.
int Col(const Tessaly& db, size_t t, std::string_view name) {
  const std::span<const main_window::ColumnDef> defs = db.form[t].columns;
  for (size_t c = 0; c < defs.size(); ++c) {
    if (defs[c].name == name) return db.column[t][c];
  }
  return -1;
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

void WarnExtraColumns(const Loaded& loaded, const main_window::TableDef& def,
                      std::vector<std::string>* warnings) {
  if (!loaded.present) return;
  for (const jet::Column& c : loaded.table.columns) {
    bool is_known = false;
    for (const main_window::ColumnDef& k : def.columns)
      is_known = is_known || jet::NamesEqual(c.name, k.name);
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

std::string NumberRows(const std::vector<size_t>& rows) {
  std::string out;
  for (size_t i = 0; i < rows.size() && i < 10; ++i)
    out += (i > 0 ? ", " : "") + std::to_string(rows[i]);
  if (rows.size() > 10) out += ", ...";
  return out;
}

// Column `column` (-1: the file lacks it) of row `row` as the member of a column of `type`
// holds it: for a text or memo, the text the program shows, or null; for a long, the whole
// number that text spells (the program sees only the text), else the text as it is; for a
// yes/no, the stored flag, false when the file lacks the column. `*of_form` is false for a
// value that is exported although `create` would not read it so (a long's other text, a
// yes/no column's other value).
Json ExportMember(const jet::Table& table, size_t row, int column, jet::ColumnType type,
                  bool* of_form) {
  *of_form = true;
  if (type == jet::ColumnType::kBoolean) {
    if (column < 0) return false;
    const Value& v = table.at(row, static_cast<size_t>(column));
    if (const bool* b = std::get_if<bool>(&v)) return *b;
    *of_form = false;
    return false;
  }
  Json value = TextField(table, row, column);
  if (IsTextType(static_cast<uint8_t>(type)) || !value.is_string()) return value;
  const std::string text = value.get<std::string>();
  const std::optional<double> number = frame::TextToDouble(text, ".");
  if (number && *number == std::floor(*number) && std::fabs(*number) <= 2147483647.0 &&
      std::to_string(static_cast<int64_t>(*number)) == text) {
    return static_cast<int64_t>(*number);
  }
  *of_form = false;
  return value;
}

// Row `row` of a table as its members (`key`), in column order; `column` as in Tessaly, and
// each row (from 1) whose value is not of the member's form goes to `(*odd)[c]`.
Json ExportRow(const jet::Table& table, const main_window::TableDef& def,
               const std::vector<int>& column, size_t row, std::vector<std::vector<size_t>>* odd) {
  Json members = Json::object();
  for (size_t c = 0; c < def.columns.size(); ++c) {
    bool of_form = true;
    members[std::string(def.columns[c].key)] =
        ExportMember(table, row, column[c], def.columns[c].type, &of_form);
    if (!of_form) (*odd)[c].push_back(row + 1);
  }
  return members;
}

// One warning for each column of `def` with values not of the member's form (ExportRow).
void WarnNotOfForm(const main_window::TableDef& def, const std::vector<std::vector<size_t>>& odd,
                   std::vector<std::string>* warnings) {
  for (size_t c = 0; c < def.columns.size(); ++c) {
    if (odd[c].empty()) continue;
    const std::string_view name = def.columns[c].name;
    if (def.columns[c].type == jet::ColumnType::kBoolean) {
      // CKSUM's one row needs no row numbers.
      const std::string rows = def.list.empty() ? "" : " in rows " + NumberRows(odd[c]);
      warnings->push_back("table " + std::string(def.name) + ", column " + std::string(name) +
                          " is not yes/no" + rows + ": exported as false");
      continue;
    }
    const std::string values =
        name == kTimeIntervalColumn ? "intervals" : "values of " + std::string(name);
    warnings->push_back("table " + std::string(def.name) + ": " + std::to_string(odd[c].size()) +
                        " " + values +
                        " are no whole numbers and are exported as text, which `create` refuses "
                        "(rows " +
                        NumberRows(odd[c]) + ")");
  }
}

// The rows of a list table (ads, rooms), one object a row with a member per column (`key`).
Json ExportList(const Loaded& loaded, const main_window::TableDef& def,
                const std::vector<int>& column, std::vector<std::string>* warnings) {
  Json list = Json::array();
  std::vector<std::vector<size_t>> odd(def.columns.size());
  const size_t count = loaded.present ? loaded.table.row_count() : 0;
  for (size_t r = 0; r < count; ++r) list.push_back(ExportRow(loaded.table, def, column, r, &odd));
  WarnNotOfForm(def, odd, warnings);
  return list;
}

// The key of column `name` of `def`, or "" when it has none.
std::string KeyOf(const main_window::TableDef& def, std::string_view name) {
  for (const main_window::ColumnDef& c : def.columns) {
    if (c.name == name) return std::string(c.key);
  }
  return "";
}

}  // namespace

// Gives a string in every case, where TextField would give null for a Null cell; the check
// therefore tests for an empty text.
std::string BoundText(const Value& value, const jet::Column& column) {
  return data::DisplayText(data::FromCell(value, column), frame::NumberFormat{});
}

Status ExportTessaly(const std::string& path, std::string* json, std::vector<std::string>* warnings,
                     TessalyForm form) {
  Tessaly db(form);
  if (Status s = LoadTessaly(path, &db); !s.ok()) return s;
  FindColumns(&db, warnings);
  for (size_t t = 0; t < db.tables.size(); ++t) WarnExtraColumns(db.tables[t], form[t], warnings);
  // The stored checksum is compared as the program reads it, whatever its type.
  for (size_t t = 0; t < db.tables.size(); ++t) {
    for (size_t c = 0; c < form[t].columns.size(); ++c) {
      const main_window::ColumnDef& def = form[t].columns[c];
      if (IsTextType(static_cast<uint8_t>(def.type)) &&
          !(t == kCksum && def.name == kCheckSumColumn))
        WarnIfNotText(db.tables[t], db.column[t][c], warnings);
    }
  }

  const Loaded& cksum = db.tables[kCksum];
  const main_window::TableDef& cksum_def = form[kCksum];
  const bool has_first_row = cksum.present && cksum.table.row_count() > 0;
  if (cksum.present && cksum.table.row_count() == 0) warnings->push_back("table CKSUM has no rows");
  if (cksum.present && cksum.table.row_count() > 1) {
    warnings->push_back("table CKSUM has " + std::to_string(cksum.table.row_count()) +
                        " rows: only the first is exported");
  }
  std::vector<std::vector<size_t>> odd(cksum_def.columns.size());
  const std::vector<int> none(cksum_def.columns.size(), -1);
  const Json first =
      ExportRow(cksum.table, cksum_def, has_first_row ? db.column[kCksum] : none, 0, &odd);
  WarnNotOfForm(cksum_def, odd, warnings);

  // The agreement first, then the other members of CKSUM's row in column order, the checksum
  // last and only when it is not the one the program computes.
  Json out = Json::object();
  const std::string agreement = KeyOf(cksum_def, kUserAgreeColumn);
  const std::string checksum = KeyOf(cksum_def, kCheckSumColumn);
  if (first.contains(agreement)) out[agreement] = first[agreement];
  for (const auto& [key, value] : first.items()) {
    if (key != agreement && key != checksum) out[key] = value;
  }
  const Loaded& ads = db.tables[kAds];
  const size_t ad_count = ads.present ? ads.table.row_count() : 0;
  const int checksum_col = Col(db, kCksum, kCheckSumColumn);
  if (has_first_row && checksum_col >= 0) {
    const Json stored = TextField(cksum.table, 0, checksum_col);
    const std::optional<std::string> computed =
        main_window::ChecksumForAdCount(static_cast<int64_t>(ad_count));
    if (!computed || stored.is_null() || stored.get<std::string>() != *computed)
      out[checksum] = stored;
  }

  for (size_t t : {kAds, kRooms}) {
    const main_window::TableDef& def = form[t];
    out[std::string(def.list)] = ExportList(db.tables[t], def, db.column[t], warnings);
  }

  *json = Pretty(out);
  return Status::Ok();
}

Status CheckTessaly(const std::string& path, CheckResult* result, TessalyForm form) {
  *result = CheckResult();
  Tessaly db(form);
  if (Status s = LoadTessaly(path, &db); !s.ok()) return s;
  std::vector<std::string>& problems = result->problems;
  FindColumns(&db, &problems);
  const Loaded& cksum = db.tables[kCksum];
  const Loaded& ads = db.tables[kAds];
  const Loaded& rooms = db.tables[kRooms];
  const int checksum_col = Col(db, kCksum, kCheckSumColumn);
  const int read_user_col = Col(db, kCksum, kReadUserColumn);
  const int interval_col = Col(db, kAds, kTimeIntervalColumn);

  if (read_user_col >= 0) {
    const jet::Column& c = cksum.table.columns[static_cast<size_t>(read_user_col)];
    if (c.type != static_cast<uint8_t>(jet::ColumnType::kBoolean)) {
      problems.push_back("table CKSUM, column ReadUser is " + TypeName(c.type) +
                         ", not yes/no: the acceptance cannot be stored in it");
    } else if (c.indexed) {
      problems.push_back(
          "table CKSUM, column ReadUser is part of an index: the acceptance cannot be written "
          "in place");
    }
  }
  if (cksum.present && cksum.table.row_count() == 0) problems.push_back("table CKSUM has no rows");
  if (ads.present && ads.table.row_count() == 0) problems.push_back("table ADS has no rows");

  result->ads = ads.present ? ads.table.row_count() : 0;
  result->rooms = rooms.present ? rooms.table.row_count() : 0;
  if (interval_col >= 0) {
    const jet::Column& column = ads.table.columns[static_cast<size_t>(interval_col)];
    for (size_t r = 0; r < ads.table.row_count(); ++r) {
      const std::optional<std::string> why =
          IntervalProblem(BoundText(ads.table.at(r, static_cast<size_t>(interval_col)), column));
      if (why)
        problems.push_back("table ADS, row " + std::to_string(r + 1) + ": TimeInterval " + *why);
    }
  }

  if (ads.present && result->ads > 0) {
    const std::optional<std::string> computed =
        main_window::ChecksumForAdCount(static_cast<int64_t>(result->ads));
    if (!computed) {
      problems.push_back("table ADS has " + std::to_string(result->ads) + " rows, more than the " +
                         std::to_string(main_window::kMaxAds) + " ads the checksum allows");
    }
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
        problems.push_back("table CKSUM, row 1: CheckSum \"" + stored +
                           "\" is not the checksum for " + std::to_string(result->ads) +
                           " ads, \"" + *computed + "\"");
      }
    }
  }

  // What a strict reader finds in the three tables: their pages, maps and indexes.
  jet::VerifyOptions options;
  for (const main_window::TableDef& table : form) options.tables.emplace_back(table.name);
  jet::VerifyReport report;
  if (Status s = jet::VerifyDatabase(path, options, &report); !s.ok()) return s;
  for (const jet::Finding& f : report.findings) problems.push_back(jet::FormatFinding(f));
  result->verify_findings = report.findings.size();
  return Status::Ok();
}

}  // namespace quorvane::db
