/*
 * Turns the JSON description of a database into the table specs that the builder writes.
 * ParseDescription parses the text and picks one of two forms: with a "tables" member the
 * description defines its own columns, indexes and rows, otherwise the members are matched to the
 * table definitions passed as `form`. Columns are settled before rows, because a cell is converted
 * by its column's type. The first problem stops the work with an InvalidArgument status that says
 * where it is, and the caller's vector is then left empty. Nothing is kept between calls.
 */
#include "quorvane-db/description.h"

#include <charconv>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <utility>

#include "core/windows/checksum.h"

namespace quorvane::db {
namespace {

using jet::ColumnSpec;
using jet::ColumnType;
using jet::Status;
using jet::TableSpec;
using jet::Value;
using nlohmann::json;

Status Invalid(std::string message) { return Status::InvalidArgument(std::move(message)); }

// A JSON value as the reader of an error message wrote it, shortened so that a long text does
// not drown the message.
std::string Shown(const json& v) {
  // The replace handler puts a substitute character for bytes that are not UTF-8; the default
  // handler would throw while an error message is being built.
  std::string text = v.dump(-1, ' ', false, json::error_handler_t::replace);
  // 57 bytes and three dots make 60, so a shortened text is never longer than the longest one
  // shown whole.
  if (text.size() > 60) text = text.substr(0, 57) + "...";
  return text;
}

// Rows are counted from 0 in the code and from 1 in messages: row 0 is shown as "row 1".
std::string Where(const TableSpec& table, size_t row, const ColumnSpec& column) {
  return "table " + table.name + ", row " + std::to_string(row + 1) + ", column " + column.name;
}

// Refuses keys other than `allowed`, so that a misspelt key is not silently ignored.
Status OnlyKeys(const json& object, std::span<const std::string_view> allowed,
                const std::string& what) {
  // Looks for unknown keys and nothing else. A missing key passes, as does an empty object, so
  // callers test for required members themselves.
  for (const auto& item : object.items()) {
    bool known = false;
    for (std::string_view key : allowed) known = known || item.key() == key;
    if (!known) return Invalid(what + ": unknown key \"" + item.key() + "\"");
  }
  return Status::Ok();
}
// Lets callers write the keys in braces. The list's array lives until the call ends, so the span
// made from it stays valid throughout.
Status OnlyKeys(const json& object, std::initializer_list<std::string_view> allowed,
                const std::string& what) {
  return OnlyKeys(object, std::span(allowed.begin(), allowed.size()), what);
}

// A JSON integer that fits in [low, high].
std::optional<int64_t> Whole(const json& v, int64_t low, int64_t high) {
  // nlohmann stores a parsed integer without a minus sign as unsigned. It is compared as unsigned
  // before the cast, since 2^63 would turn negative in an int64_t and slip under `high`. This
  // needs a `high` that is not negative.
  if (v.is_number_unsigned()) {
    const uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(high)) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  // A number written with a decimal point or exponent is a float to nlohmann, so 3.0 is refused
  // although its value is whole.
  if (!v.is_number_integer()) return std::nullopt;
  const int64_t i = v.get<int64_t>();
  if (i < low || i > high) return std::nullopt;
  return i;
}

// Characters as Jet counts them: UTF-16 code units.
size_t Utf16Length(std::string_view utf8) {
  // Continuation bytes (10xxxxxx) count nothing, a lead byte counts one unit, and a lead byte from
  // 0xF0 counts two, for a surrogate pair. "é" (C3 A9) gives 1 and an emoji such as F0 9F 98 80
  // gives 2.
  size_t units = 0;
  for (char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    if ((c & 0xC0) != 0x80) units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

// "-12.3456" with at most four decimals, as the amount times 10 000.
std::optional<int64_t> ParseCurrencyText(std::string_view text) {
  // Builds the amount digit by digit in integers, so no binary rounding comes in. "-12.34" goes
  // through -1, -12, -123 and -1234, and the two missing decimals are filled with zeros to give
  // -123400.
  bool negative = false;
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  int64_t scaled = 0;  // kept negative when `negative`, so that the int64_t minimum fits
  int digits = 0;
  // -1 until the point is seen, then the number of digits after it.
  int decimals = -1;
  // Appends one digit and returns false on overflow. Subtracting the digits of a negative amount
  // lets "-922337203685477.5808" through, while the same text without its sign is one too large.
  const auto push = [&](int digit) {
    return !__builtin_mul_overflow(scaled, 10, &scaled) &&
           !__builtin_add_overflow(scaled, negative ? -digit : digit, &scaled);
  };
  for (; i < text.size(); ++i) {
    const char c = text[i];
    // A second point does not enter this branch and is refused below as a character that is not a
    // digit.
    if (c == '.' && decimals < 0) {
      decimals = 0;
      continue;
    }
    if (c < '0' || c > '9') return std::nullopt;
    // A fifth decimal is refused even when it is 0, so that a text is never rounded.
    if (decimals >= 0 && ++decimals > 4) return std::nullopt;
    if (!push(c - '0')) return std::nullopt;
    ++digits;
  }
  // Refuses "", "-" and ".", which have no digit. "5." and ".5" do have one and give 50000 and
  // 5000.
  if (digits == 0) return std::nullopt;
  // Fills up to four decimals: none given means four zeros, and after ".5" three are added. The
  // filling can overflow too.
  for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) {
    if (!push(0)) return std::nullopt;
  }
  return scaled;
}

// A text is taken exactly, a whole number is multiplied and a float is rounded, so a text is the
// form for amounts that must keep their last decimal.
std::optional<int64_t> ParseCurrency(const json& v) {
  if (v.is_string()) return ParseCurrencyText(v.get<std::string>());
  if (v.is_number_integer()) {
    // The limits are divided by 10000 beforehand, so the multiplication below cannot overflow; the
    // largest whole amount is 922337203685477.
    const std::optional<int64_t> whole = Whole(v, std::numeric_limits<int64_t>::min() / 10000,
                                               std::numeric_limits<int64_t>::max() / 10000);
    if (!whole) return std::nullopt;
    return *whole * 10000;
  }
  if (v.is_number_float()) {
    // Unlike a text, a float with more than four decimals is rounded and not refused: 1.23456
    // gives 12345.6 and then 12346.
    const double scaled = std::round(v.get<double>() * 10000.0);
    // 2^63 is the first double beyond int64_t.
    if (!(std::fabs(scaled) < 9223372036854775808.0)) return std::nullopt;
    return static_cast<int64_t>(scaled);
  }
  return std::nullopt;
}

// Turns one JSON cell into the kind of value that `column` reads back as; on failure `*why`
// says what was expected.
bool ToValue(const json& v, const ColumnSpec& column, Value* out, std::string* why) {
  // Null is settled before the switch because it is valid for any type except yes/no. Below, a
  // `break` means the JSON has the wrong kind for the column and leads to the general message at
  // the end; cases with a message of their own return directly.
  if (v.is_null()) {
    if (column.type == ColumnType::kBoolean) {
      *why = "a yes/no value is true or false, never null";
      return false;
    }
    *out = jet::Null{};
    return true;
  }
  switch (column.type) {
    case ColumnType::kBoolean:
      if (!v.is_boolean()) break;
      *out = v.get<bool>();
      return true;
    case ColumnType::kByte:
    case ColumnType::kInteger:
    case ColumnType::kLong: {
      // The limits of the column's storage: an unsigned byte, then signed 16-bit and 32-bit
      // integers. They also appear in the message, so the two cannot drift apart.
      const int64_t low = column.type == ColumnType::kByte      ? 0
                          : column.type == ColumnType::kInteger ? -32768
                                                                : -2147483648LL;
      const int64_t high = column.type == ColumnType::kByte      ? 255
                           : column.type == ColumnType::kInteger ? 32767
                                                                 : 2147483647LL;
      const std::optional<int64_t> whole = Whole(v, low, high);
      if (!whole) {
        *why = "expected a whole number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", got " + Shown(v);
        return false;
      }
      *out = *whole;
      return true;
    }
    case ColumnType::kFloat:
    case ColumnType::kDouble:
      if (!v.is_number()) break;
      // Tests the size alone. The value is handed on as the double that was read, even if a single
      // cannot hold all its digits.
      if (column.type == ColumnType::kFloat &&
          std::fabs(v.get<double>()) > std::numeric_limits<float>::max()) {
        *why = "the number " + Shown(v) + " is too large for a single";
        return false;
      }
      *out = v.get<double>();
      return true;
    case ColumnType::kCurrency: {
      const std::optional<int64_t> scaled = ParseCurrency(v);
      if (!scaled) {
        *why = "expected an amount (a number, or a decimal text with at most 4 decimals), got " +
               Shown(v);
        return false;
      }
      *out = jet::Currency{*scaled};
      return true;
    }
    case ColumnType::kDateTime: {
      double days = 0;
      if (!v.is_string() || !ParseDateTime(v.get<std::string>(), &days)) {
        *why = "expected a date and time \"YYYY-MM-DDTHH:MM:SS[.mmm]\", got " + Shown(v);
        return false;
      }
      *out = jet::DateTime{days};
      return true;
    }
    case ColumnType::kText:
    case ColumnType::kMemo: {
      if (!v.is_string()) break;
      std::string text = v.get<std::string>();
      // Only text columns have a limit. It is compared in UTF-16 units, so an emoji uses up two of
      // the column's characters.
      if (column.type == ColumnType::kText && Utf16Length(text) > column.size) {
        *why = "the text has more than " + std::to_string(column.size) + " characters";
        return false;
      }
      *out = std::move(text);
      return true;
    }
    default:
      break;
  }
  // Indexed by the column type's numeric code, so the position of an entry matters. The filled
  // places belong to the types that leave the switch by `break`; the empty ones are types with
  // their own messages or codes that `create` does not write. A code beyond the table gives "a
  // value".
  static constexpr const char* kExpected[] = {
      "", "true or false", "", "", "", "", "a number", "a number", "", "", "a text", "", "a text"};
  const auto code = static_cast<size_t>(column.type);
  *why = std::string("expected ") + (code < std::size(kExpected) ? kExpected[code] : "a value") +
         ", got " + Shown(v);
  return false;
}

// A type that `create` writes, by its dump name or the tool's ("boolean" or "yes/no").
std::optional<ColumnType> ParseType(const std::string& name) {
  // The names are compared exactly, so "Text" is not "text". A type that is in the table but not
  // marked as built counts as unknown, which keeps it from reaching the builder.
  for (const jet::ColumnTypeFacts& facts : jet::kColumnTypes) {
    if (facts.built && (name == facts.dump || name == facts.tool))
      return static_cast<ColumnType>(facts.code);
  }
  return std::nullopt;
}

// Needs table->columns to be complete, since both the number of values in a row and the conversion
// of a cell come from it.
Status ParseRows(const json& rows, TableSpec* table) {
  if (!rows.is_array()) return Invalid("table " + table->name + ": \"rows\" must be an array");
  table->rows.reserve(rows.size());
  for (size_t r = 0; r < rows.size(); ++r) {
    const json& row = rows[r];
    // A short row is not filled with nulls: a missing or extra value would shift the meaning of
    // the cells after it.
    if (!row.is_array() || row.size() != table->columns.size()) {
      return Invalid("table " + table->name + ", row " + std::to_string(r + 1) +
                     ": expected an array of " + std::to_string(table->columns.size()) +
                     " values, one per column");
    }
    std::vector<Value> values(row.size());
    for (size_t c = 0; c < row.size(); ++c) {
      std::string why;
      // The first cell that does not fit ends the parse. ToValue gives the reason and Where adds
      // the place.
      if (!ToValue(row[c], table->columns[c], &values[c], &why)) {
        return Invalid(Where(*table, r, table->columns[c]) + ": " + why);
      }
    }
    table->rows.push_back(std::move(values));
  }
  return Status::Ok();
}

// "indexes": [{"name": ..., "columns": [names], "unique": bool, "primary": bool}]. The builder
// checks what only the table can tell (column names, types, duplicate keys).
Status ParseIndexes(const json& indexes, TableSpec* table) {
  if (!indexes.is_array())
    return Invalid("table " + table->name + ": \"indexes\" must be an array");
  for (size_t i = 0; i < indexes.size(); ++i) {
    const json& entry = indexes[i];
    // Until the name is known to be valid, messages give the index's position, counted from 1;
    // after that they use `named`.
    const std::string what = "table " + table->name + ", index " + std::to_string(i + 1);
    if (!entry.is_object()) return Invalid(what + ": expected an object");
    if (Status s = OnlyKeys(entry, {"name", "columns", "unique", "primary"}, what); !s.ok())
      return s;
    jet::IndexSpec spec;
    if (!entry.contains("name") || !entry["name"].is_string() ||
        entry["name"].get<std::string>().empty()) {
      return Invalid(what + ": \"name\" must be a non-empty text");
    }
    spec.name = entry["name"].get<std::string>();
    const std::string named = "table " + table->name + ", index " + spec.name;
    // The null default makes a missing "columns" fail the array test below, with the same message
    // as one of the wrong kind.
    const json columns = entry.value("columns", json());
    if (!columns.is_array() || columns.empty())
      return Invalid(named + ": \"columns\" must be a non-empty array of column names");
    for (const json& c : columns) {
      if (!c.is_string()) return Invalid(named + ": \"columns\" must hold column names");
      spec.columns.push_back(c.get<std::string>());
    }
    // The kind is tested before value() is called below, because value() throws when the member
    // cannot be converted to bool, and no handler surrounds this code.
    for (const char* flag : {"unique", "primary"}) {
      if (entry.contains(flag) && !entry[flag].is_boolean())
        return Invalid(named + ": \"" + flag + "\" must be true or false");
    }
    spec.unique = entry.value("unique", false);
    spec.primary = entry.value("primary", false);
    table->indexes.push_back(std::move(spec));
  }
  return Status::Ok();
}

// The caller must have seen that `root` has "tables", as operator[] on a const object requires the
// key to exist.
Status ParseGeneric(const json& root, std::vector<TableSpec>* tables) {
  if (Status s = OnlyKeys(root, {"tables"}, "the description"); !s.ok()) return s;
  const json& list = root["tables"];
  if (!list.is_array()) return Invalid("\"tables\" must be an array");
  for (size_t t = 0; t < list.size(); ++t) {
    const json& entry = list[t];
    const std::string what = "table " + std::to_string(t + 1);
    if (!entry.is_object()) return Invalid(what + ": expected an object");
    if (Status s = OnlyKeys(entry, {"name", "columns", "rows", "indexes"}, what); !s.ok()) return s;
    if (!entry.contains("name") || !entry["name"].is_string() ||
        entry["name"].get<std::string>().empty()) {
      return Invalid(what + ": \"name\" must be a non-empty text");
    }
    TableSpec table;
    table.name = entry["name"].get<std::string>();
    // Compares through jet::NamesEqual and not by bytes, so that two names the engine takes as the
    // same are refused here.
    for (const TableSpec& earlier : *tables) {
      if (jet::NamesEqual(earlier.name, table.name))
        return Invalid("table " + table.name + ": the name is used twice");
    }
    // As with an index's columns, a missing member becomes null and is refused by the array test.
    const json columns = entry.value("columns", json());
    if (!columns.is_array() || columns.empty())
      return Invalid("table " + table.name + ": \"columns\" must be a non-empty array");
    for (size_t c = 0; c < columns.size(); ++c) {
      const json& col = columns[c];
      const std::string col_what = "table " + table.name + ", column " + std::to_string(c + 1);
      if (!col.is_object()) return Invalid(col_what + ": expected an object");
      if (Status s = OnlyKeys(col, {"name", "type", "size"}, col_what); !s.ok()) return s;
      ColumnSpec spec;
      if (!col.contains("name") || !col["name"].is_string() ||
          col["name"].get<std::string>().empty()) {
        return Invalid(col_what + ": \"name\" must be a non-empty text");
      }
      spec.name = col["name"].get<std::string>();
      for (const ColumnSpec& earlier : table.columns) {
        if (jet::NamesEqual(earlier.name, spec.name))
          return Invalid("table " + table.name + ", column " + spec.name +
                         ": the name is used twice");
      }
      const std::string named = "table " + table.name + ", column " + spec.name;
      // A missing type, one that is not a text and an unknown name all become nullopt and share
      // one message.
      const std::optional<ColumnType> type = col.contains("type") && col["type"].is_string()
                                                 ? ParseType(col["type"].get<std::string>())
                                                 : std::nullopt;
      if (!type) {
        return Invalid(named +
                       ": \"type\" must be one of text, memo, boolean (yes/no), byte, "
                       "integer, long, single, double, currency, datetime");
      }
      spec.type = *type;
      // Without "size" the spec keeps the size that ColumnSpec starts with.
      if (col.contains("size")) {
        if (spec.type != ColumnType::kText)
          return Invalid(named + ": \"size\" applies to text columns only");
        const std::optional<int64_t> size = Whole(col["size"], 1, 255);
        if (!size) return Invalid(named + ": \"size\" must be a whole number from 1 to 255");
        spec.size = static_cast<uint16_t>(*size);
      }
      table.columns.push_back(std::move(spec));
    }
    // Both members may be left out, which gives an empty array and so no indexes or rows. An
    // explicit null is found by value() as null and is refused, as it is not an array.
    if (Status s = ParseIndexes(entry.value("indexes", json::array()), &table); !s.ok()) return s;
    if (Status s = ParseRows(entry.value("rows", json::array()), &table); !s.ok()) return s;
    // Added once the table is complete; the test for repeated names above looks at the tables
    // already here.
    tables->push_back(std::move(table));
  }
  return Status::Ok();
}

// A text or null member of a Tessaly entry.
bool TextOrNull(const json& object, const std::string& key, Value* out) {
  // A missing member is a failure and not a null: leaving a text out must not look like storing
  // nothing on purpose.
  if (!object.contains(key)) return false;
  const json& v = object[key];
  if (v.is_null()) {
    *out = jet::Null{};
    return true;
  }
  if (!v.is_string()) return false;
  *out = v.get<std::string>();
  return true;
}

Status CheckTextSize(const Value& v, uint16_t size, const std::string& what) {
  // A null holds no string, so get_if returns nullptr and the value passes.
  if (const auto* s = std::get_if<std::string>(&v); s != nullptr && Utf16Length(*s) > size)
    return Invalid(what + ": the text has more than " + std::to_string(size) + " characters");
  return Status::Ok();
}

using main_window::ColumnDef;
using main_window::TableDef;

// Every column of the program's tables has a member in the Tessaly form; one of another type
// needs its member's form in ParseMember and in export (tessaly.cc).
constexpr bool FormHoldsEveryColumn() {
  for (const TableDef& table : main_window::kTables) {
    for (const ColumnDef& c : table.columns) {
      if (!InTessalyForm(c.type)) return false;
    }
  }
  return true;
}
// Evaluated by the compiler, so a column of a type without a JSON form stops the build and not a
// user's import.
static_assert(FormHoldsEveryColumn());

// The members of a row of `table` in a description.
std::vector<std::string_view> Keys(const TableDef& table) {
  // The views point into the table definition's own keys, so the result must not outlive them.
  std::vector<std::string_view> keys;
  for (const ColumnDef& c : table.columns) keys.push_back(c.key);
  return keys;
}

// `{"url", "seconds"}`: the members of a row of `table`, for a message.
std::string Members(const TableDef& table) {
  std::string out = "{";
  for (std::string_view key : Keys(table))
    out += (out.size() > 1 ? ", \"" : "\"") + std::string(key) + "\"";
  return out + "}";
}

// The member of `object` that holds the value of column `c`; `what` names the object in a
// message ("ad 2"), empty for the description itself. A text or memo is a text or null, a long
// a whole number or null, a yes/no true or false. A member left out is AbsentValue for an
// optional column and refused for a required one.
Status ParseMember(const json& object, const ColumnDef& c, const std::string& what, Value* out) {
  const std::string key(c.key);
  const std::string in = what.empty() ? "" : what + ": ";
  // Must come before the switch, whose cases refuse a missing member. An optional member that is
  // present, even as null, is checked like a required one.
  if (c.member == main_window::Member::kOptional && !object.contains(key)) {
    *out = main_window::AbsentValue(c);
    return Status::Ok();
  }
  switch (c.type) {
    case ColumnType::kText:
    case ColumnType::kMemo:
      // TextOrNull returns false both for a missing member and for one of the wrong kind, so one
      // message covers the two.
      if (!TextOrNull(object, key, out))
        return Invalid(in + "\"" + key + "\" must be a text (or null)");
      if (c.type == ColumnType::kMemo) return Status::Ok();
      // For the description itself the message starts with the key alone; for a list row it starts
      // with, for example, "ad 2, url".
      return CheckTextSize(*out, c.size, what.empty() ? key : what + ", " + key);
    case ColumnType::kLong: {
      if (!object.contains(key)) return Invalid(in + "\"" + key + "\" is missing");
      const json& number = object[key];
      *out = jet::Null{};
      // `*out` already holds Null here, so an explicit null needs nothing more.
      if (number.is_null()) return Status::Ok();
      const std::optional<int64_t> whole = Whole(number, -2147483648LL, 2147483647LL);
      if (!whole) {
        return Invalid(in + "\"" + key + "\" must be a whole number (or null), got " +
                       Shown(number));
      }
      *out = *whole;
      return Status::Ok();
    }
    case ColumnType::kBoolean:
      if (!object.contains(key) || !object[key].is_boolean())
        return Invalid(in + "\"" + key + "\" must be true or false");
      *out = object[key].get<bool>();
      return Status::Ok();
    // The static_assert above covers main_window::kTables, but `form` is a parameter and may hold
    // a column of another type.
    default:
      return Invalid(in + "\"" + key + "\": the description has no form for column " +
                     std::string(c.name) + "'s type");
  }
}

// One value per column of `table`, in column order, from the members of `object`.
Status ParseMembers(const json& object, const TableDef& table, const std::string& what,
                    std::vector<Value>* row) {
  // Values are appended in the order of the columns, not in that of the JSON members, as a row in
  // a TableSpec has no names. On failure the row is left partly filled and the callers give up the
  // whole parse.
  for (const ColumnDef& c : table.columns) {
    Value value;
    if (Status s = ParseMember(object, c, what, &value); !s.ok()) return s;
    row->push_back(std::move(value));
  }
  return Status::Ok();
}

// Row `index` (from 0) of a list table (ads, rooms), from the members of `item`.
Status ParseItem(const json& item, const TableDef& table, size_t index, std::vector<Value>* row) {
  // For the ads table and index 1 this gives "ad 2".
  const std::string what = std::string(table.item) + " " + std::to_string(index + 1);
  if (!item.is_object()) return Invalid(what + ": expected " + Members(table));
  // The vector from Keys is a temporary that lives until this call is over, which is as long as
  // the span made from it is used.
  if (Status s = OnlyKeys(item, Keys(table), what); !s.ok()) return s;
  return ParseMembers(item, table, what, row);
}

// Has to succeed before ParseList runs, which takes the member as a present array without testing
// it again.
Status CheckIsList(const json& root, const TableDef& table) {
  const std::string list(table.list);
  if (!root.contains(list) || !root[list].is_array())
    return Invalid("\"" + list + "\" must be an array of " + Members(table));
  return Status::Ok();
}

// A list table (ads, rooms) from the description's array of its rows (CheckIsList).
Status ParseList(const json& root, const TableDef& table, TableSpec* spec) {
  const std::string list(table.list);
  // An empty list is valid and leaves the table without rows.
  spec->rows.reserve(root[list].size());
  for (size_t i = 0; i < root[list].size(); ++i) {
    std::vector<Value> row;
    if (Status s = ParseItem(root[list][i], table, i, &row); !s.ok()) return s;
    spec->rows.push_back(std::move(row));
  }
  return Status::Ok();
}

TableSpec EmptySpec(const TableDef& table) {
  return {std::string(table.name), main_window::ColumnSpecs(table), {}};
}

// Where the table named `name` is in `form`, or npos.
size_t Find(std::span<const TableDef> form, std::string_view name) {
  // An exact comparison of bytes: the names looked up are constants of the program, not user
  // input.
  for (size_t t = 0; t < form.size(); ++t) {
    if (form[t].name == name) return t;
  }
  return std::string_view::npos;
}

// The checksum that a description leaves out: the program's for the number of ads (stored
// instead of the Null that AbsentValue would give).
Status ComputeChecksum(const json& root, std::span<const TableDef> form,
                       std::vector<TableSpec>* tables) {
  // Runs after the tables are parsed because it counts the ads rows. The positions found in `form`
  // also serve for `tables`, since ParseTessaly adds one spec per definition in the same order to
  // a vector that was cleared before.
  const size_t cksum = Find(form, main_window::kChecksumTable);
  const size_t ads = Find(form, main_window::kAdsTable);
  // A form without either table has no checksum to compute, which is not an error.
  if (cksum == std::string_view::npos || ads == std::string_view::npos) return Status::Ok();
  const std::span<const ColumnDef> columns = form[cksum].columns;
  for (size_t c = 0; c < columns.size(); ++c) {
    // A checksum that the description gives is kept as written, even null; contains() asks whether
    // the member is there, not what it holds.
    if (columns[c].name != kCheckSumColumn || root.contains(std::string(columns[c].key))) continue;
    const size_t count = (*tables)[ads].rows.size();
    const std::optional<std::string> computed =
        main_window::ChecksumForAdCount(static_cast<int64_t>(count));
    // The program's checksum does not exist for so many ads. The user can still create the file by
    // giving a text of their own, which skips this computation.
    if (!computed) {
      return Invalid(std::to_string(count) + " ads are more than the checksum allows (" +
                     std::to_string(main_window::kMaxAds) + "); give \"" +
                     std::string(columns[c].key) + "\" to store a text of your own");
    }
    (*tables)[cksum].rows[0][c] = *computed;
  }
  return Status::Ok();
}

// The description's own members are the row of the table without a list (CKSUM) and one list
// for each other table.
Status ParseTessaly(const json& root, std::span<const TableDef> form,
                    std::vector<TableSpec>* tables) {
  // Collects the allowed top-level keys from the definitions, so a column or table added there is
  // accepted here without a change.
  std::vector<std::string_view> keys;
  for (const TableDef& table : form) {
    if (table.list.empty()) {
      for (std::string_view key : Keys(table)) keys.push_back(key);
    } else {
      keys.push_back(table.list);
    }
  }
  if (Status s = OnlyKeys(root, keys, "the description"); !s.ok()) return s;
  // The lists are checked in a pass of their own, so a missing list is reported before any fault
  // inside another one, and ParseList can rely on them.
  for (const TableDef& table : form) {
    if (table.list.empty()) continue;
    if (Status s = CheckIsList(root, table); !s.ok()) return s;
  }
  for (const TableDef& table : form) {
    TableSpec spec = EmptySpec(table);
    if (table.list.empty()) {
      // A table without a list has exactly one row, filled from the description's own members.
      // ComputeChecksum later writes into such a row.
      spec.rows.emplace_back();
      if (Status s = ParseMembers(root, table, "", &spec.rows.back()); !s.ok()) return s;
    } else if (Status s = ParseList(root, table, &spec); !s.ok()) {
      return s;
    }
    tables->push_back(std::move(spec));
  }
  // Comes last because it needs both the number of ads and the checksum row in place.
  return ComputeChecksum(root, form, tables);
}

// Fixed-width digits at text[pos..pos+width).
bool Digits(std::string_view text, size_t pos, size_t width, int* out) {
  // Takes digits and nothing else, so a sign or blank such as "+5" or " 5" fails, which general
  // number parsers might accept. On failure `*out` is not changed.
  if (pos + width > text.size()) return false;
  int value = 0;
  for (size_t i = pos; i < pos + width; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  *out = value;
  return true;
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  // January and February count as months of the year before, so that a leap day falls at the end
  // of the counted year and the month formula need not know about it.
  y -= m <= 2 ? 1 : 0;
  // Division in C++ rounds toward zero; taking 399 off a negative year first makes the result
  // round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Days since 1 March. For January the month term is 10, giving (1530 + 2) / 5 = 306 for the
  // first of the month.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era of 400 years has 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era
  // 4, yoe 369 and doe 134685 + 92 - 3 + 306 = 135080; 584388 + 135080 - 719468 is 0.
  return era * 146097 + doe - 719468;
}

}  // namespace

// Reads exactly "YYYY-MM-DDTHH:MM:SS" with an optional fraction of one to three digits, and sets
// `*days` only on success. Time zones and dates without a time are refused.
bool ParseDateTime(std::string_view text, double* days) {
  int year, month, day, hour, minute, second, millis = 0;
  // The length is tested first, so the subscripts that follow stay within the text. The numbers
  // are used only after all the parts have been read.
  if (text.size() < 19 || !Digits(text, 0, 4, &year) || text[4] != '-' ||
      !Digits(text, 5, 2, &month) || text[7] != '-' || !Digits(text, 8, 2, &day) ||
      text[10] != 'T' || !Digits(text, 11, 2, &hour) || text[13] != ':' ||
      !Digits(text, 14, 2, &minute) || text[16] != ':' || !Digits(text, 17, 2, &second)) {
    return false;
  }
  if (text.size() > 19) {
    // The number of characters after the point: none or more than three is refused.
    const size_t width = text.size() - 20;
    if (text[19] != '.' || width < 1 || width > 3 || !Digits(text, 20, width, &millis))
      return false;
    // Scales to thousandths: ".5" reads as 5 and becomes 500, ".25" becomes 250.
    for (size_t w = width; w < 3; ++w) millis *= 10;
  }
  // February has its leap-year length here, and the day test below takes one off in other years:
  // 2023-02-29 is refused, 2024-02-29 passes.
  static constexpr int kMonthDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // Access keeps dates from the year 100 on.
  if (year < 100 || month < 1 || month > 12 || day < 1 ||
      day > kMonthDays[month - 1] - (month == 2 && !leap ? 1 : 0) || hour > 23 || minute > 59 ||
      second > 59) {
    return false;
  }
  // 1899-12-30 is day 0; 1970-01-01 is day 25569.
  const int64_t whole = DaysFromCivil(year, month, day) + 25569;
  // The time as a part of a day: 06:00 is 0.25. Before day 0 it is subtracted, because the whole
  // part gives the date and the fraction counts away from zero: 1899-12-29 at 06:00 is -1.25 and
  // not -0.75.
  const double fraction =
      (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + millis) / 86400000.0;
  *days =
      whole >= 0 ? static_cast<double>(whole) + fraction : static_cast<double>(whole) - fraction;
  return true;
}

Status ParseDescription(std::string_view text, std::vector<TableSpec>* tables,
                        std::span<const main_window::TableDef> form) {
  // Tables left from an earlier call would upset the test for repeated names and the positions
  // that ComputeChecksum uses.
  tables->clear();
  json root;
  try {
    root = json::parse(text.begin(), text.end());
  } catch (const json::exception& e) {
    // A syntax error, or a number beyond a double (out_of_range 406). what() is
    // "[json.exception.parse_error.101] parse error at line 3, column 7: ...".
    std::string message = e.what();
    // Drops the bracketed exception name and keeps the rest, such as the line and column. A
    // message without "] " is used whole.
    if (const size_t end = message.find("] "); end != std::string::npos)
      message = message.substr(end + 2);
    return Invalid("not valid JSON: " + message);
  }
  if (!root.is_object()) return Invalid("the description must be a JSON object");
  // The mere presence of "tables" chooses the generic form, whatever its value, so a malformed
  // "tables" is reported as such and not as an unknown key.
  Status s =
      root.contains("tables") ? ParseGeneric(root, tables) : ParseTessaly(root, form, tables);
  // Both parsers add tables as they go, so a failure in a later table would leave the earlier ones
  // behind.
  if (!s.ok()) tables->clear();
  return s;
}

}  // namespace quorvane::db
