// The Tessaly form as the tables' definitions make it (core/windows/tables.h): which members a
// description must give and which it may leave out, what `create` stores then, and what export
// and check make of such a column. The program's tables have no optional column of their own
// beyond CKSUM's, so the tests give tables of their own.
#include "quorvane-db/description.h"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

#include "core/windows/checksum.h"
#include "core/windows/tables.h"
#include "quorvane-db/tessaly.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"

namespace quorvane::db::testing {
namespace {

using jet::ColumnType;
using main_window::ColumnDef;
using main_window::Member;
using main_window::TableDef;
using nlohmann::json;

// A row as JSON text, so that a failure shows it: a Null as null.
std::string Show(const std::vector<jet::Value>& row) {
  json out = json::array();
  for (const jet::Value& v : row) {
    if (const auto* b = std::get_if<bool>(&v)) {
      out.push_back(*b);
    } else if (const auto* i = std::get_if<int64_t>(&v)) {
      out.push_back(*i);
    } else if (const auto* s = std::get_if<std::string>(&v)) {
      out.push_back(*s);
    } else if (std::holds_alternative<jet::Null>(v)) {
      out.push_back(nullptr);
    } else {
      out.push_back("another kind");
    }
  }
  return out.dump();
}

// A form of two tables: a row in the description's own members and a list, each with required
// members and optional ones of every type the form holds.
constexpr std::array kSettingsColumns = {
    ColumnDef{"Title", ColumnType::kText, 20, "title"},
    ColumnDef{"Shown", ColumnType::kBoolean, 0, "shown", Member::kOptional},
};
constexpr std::array kThingColumns = {
    ColumnDef{"Label", ColumnType::kText, 10, "label"},
    ColumnDef{"Count", ColumnType::kLong, 0, "count"},
    ColumnDef{"Note", ColumnType::kText, 5, "note", Member::kOptional},
    ColumnDef{"Size", ColumnType::kLong, 0, "size", Member::kOptional},
    ColumnDef{"Done", ColumnType::kBoolean, 0, "done", Member::kOptional},
    ColumnDef{"Body", ColumnType::kMemo, 0, "body", Member::kOptional},
};
constexpr std::array kForm = {TableDef{"SETTINGS", kSettingsColumns, "", ""},
                              TableDef{"THINGS", kThingColumns, "things", "thing"}};

TEST(TessalyForm, OptionalMembersMayBeLeftOutAndRequiredOnesMayNot) {
  // clang-format off
  const struct { const char* name; const char* json; std::string settings, things, message; } kCases[] = {
    {"every member given",
     R"({"title": "T", "shown": true, "things": [{"label": "a", "count": 1, "note": "n",
         "size": 2, "done": true, "body": "b"}]})",
     R"(["T",true])", R"([["a",1,"n",2,true,"b"]])", ""},
    {"the optional ones left out: their Null, false for a yes/no",
     R"({"title": "T", "things": [{"label": "a", "count": 1}, {"count": null, "label": null}]})",
     R"(["T",false])", R"([["a",1,null,null,false,null],[null,null,null,null,false,null]])", ""},
    {"the optional ones given as null",
     R"({"title": null, "things": [{"label": "a", "count": 1, "note": null, "size": null,
         "body": null}]})",
     R"([null,false])", R"([["a",1,null,null,false,null]])", ""},
    {"a required text left out", R"({"title": "T", "things": [{"count": 1}]})",
     "", "", R"(thing 1: "label" must be a text (or null))"},
    {"a required long left out", R"({"title": "T", "things": [{"label": "a"}]})",
     "", "", R"(thing 1: "count" is missing)"},
    {"a required member of the row left out", R"({"things": []})",
     "", "", R"("title" must be a text (or null))"},
    {"a list left out", R"({"title": "T"})",
     "", "", R"("things" must be an array of {"label", "count", "note", "size", "done", "body"})"},
    {"a misspelt optional member", R"({"title": "T", "things": [{"label": "a", "count": 1, "notes": "n"}]})",
     "", "", R"(thing 1: unknown key "notes")"},
    {"a misspelt optional member of the row", R"({"title": "T", "show": true, "things": []})",
     "", "", R"(the description: unknown key "show")"},
    {"an optional text of another kind", R"({"title": "T", "things": [{"label": "a", "count": 1, "note": 5}]})",
     "", "", R"(thing 1: "note" must be a text (or null))"},
    {"an optional text too long", R"({"title": "T", "things": [{"label": "a", "count": 1, "note": "123456"}]})",
     "", "", "thing 1, note: the text has more than 5 characters"},
    {"an optional long of another kind", R"({"title": "T", "things": [{"label": "a", "count": 1, "size": "3"}]})",
     "", "", R"(thing 1: "size" must be a whole number (or null), got "3")"},
    {"an optional yes/no given as null", R"({"title": "T", "shown": null, "things": []})",
     "", "", R"("shown" must be true or false)"},
    {"an optional yes/no of another kind", R"({"title": "T", "things": [{"label": "a", "count": 1}, {"label": "b", "count": 2, "done": 1}]})",
     "", "", R"(thing 2: "done" must be true or false)"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<jet::TableSpec> tables;
    const jet::Status s = ParseDescription(c.json, &tables, kForm);
    if (!c.message.empty()) {
      EXPECT_EQ(s.message(), c.message);
      EXPECT_TRUE(tables.empty());
      continue;
    }
    ASSERT_OK(s);
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(tables[0].name, "SETTINGS");
    ASSERT_EQ(tables[0].rows.size(), 1u);
    EXPECT_EQ(Show(tables[0].rows[0]), c.settings);
    json things = json::array();
    for (const auto& row : tables[1].rows) things.push_back(json::parse(Show(row)));
    EXPECT_EQ(things.dump(), c.things);
    EXPECT_EQ(tables[1].columns.size(), kThingColumns.size());
  }
}

// The program's own tables: a member the first columns must have is refused when left out, with
// the messages it always had; "accepted" and "checksum" may be left out.
TEST(TessalyForm, TheProgramsRequiredMembersAreRefusedWhenLeftOut) {
  const json good = json::parse(R"({"agreement": "A", "accepted": true, "checksum": "0.5",
                                    "ads": [{"url": "u", "seconds": 5}],
                                    "rooms": [{"name": "n", "url": "u"}]})");
  // clang-format off
  const struct { const char* list; const char* key; std::string message; } kCases[] = {
    {"",      "agreement", R"("agreement" must be a text (or null))"},
    {"ads",   "url",       R"(ad 1: "url" must be a text (or null))"},
    {"ads",   "seconds",   R"(ad 1: "seconds" is missing)"},
    {"rooms", "name",      R"(room 1: "name" must be a text (or null))"},
    {"rooms", "url",       R"(room 1: "url" must be a text (or null))"},
    {"",      "accepted",  ""},
    {"",      "checksum",  ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.list) + " " + c.key);
    json d = good;
    (*c.list == '\0' ? d : d[c.list][0]).erase(c.key);
    std::vector<jet::TableSpec> tables;
    const jet::Status s = ParseDescription(d.dump(), &tables);
    EXPECT_EQ(s.message(), c.message);
  }
  // Left out, the flag is false and the checksum the program's for the number of ads.
  json d = good;
  d.erase("accepted");
  d.erase("checksum");
  std::vector<jet::TableSpec> tables;
  ASSERT_OK(ParseDescription(d.dump(), &tables));
  // CheckSum, ReadUser, UserAgree: the columns CKSUM has had from the start.
  tables[0].rows[0].resize(3);
  EXPECT_EQ(Show(tables[0].rows[0]),
            json::array({main_window::ChecksumForAdCount(1).value(), false, "A"}).dump());
}

// ROOMS with two columns added after the descriptions were written, and before.
constexpr std::array kRoomsLaterColumns = {
    ColumnDef{main_window::kRoomNameColumn, ColumnType::kText, 255, "name"},
    ColumnDef{main_window::kRoomUrlColumn, ColumnType::kText, 255, "url"},
    ColumnDef{"Topic", ColumnType::kText, 255, "topic", Member::kOptional},
    ColumnDef{"Open", ColumnType::kBoolean, 0, "open", Member::kOptional},
};
constexpr std::array kLaterForm = {
    main_window::kChecksumTableDef, main_window::kAdsTableDef,
    TableDef{main_window::kRoomsTable, kRoomsLaterColumns, "rooms", "room"}};
constexpr std::array kEarlierForm = {
    main_window::kChecksumTableDef, main_window::kAdsTableDef,
    TableDef{main_window::kRoomsTable, std::span(kRoomsLaterColumns).first<2>(), "rooms", "room"}};

class OptionalColumn : public ::testing::Test {
 protected:
  // Creates NAME.mdb from `description` read in `form`.
  std::string Create(const std::string& name, const std::string& description,
                     std::span<const TableDef> form) {
    std::vector<jet::TableSpec> tables;
    const jet::Status s = ParseDescription(description, &tables, form);
    EXPECT_TRUE(s.ok()) << s.message();
    const std::string path = dir_.File(name + ".mdb");
    EXPECT_OK(jet::CreateDatabase(path, tables));
    return path;
  }
  std::string Export(const std::string& path, std::vector<std::string>* warnings) {
    std::string out;
    EXPECT_OK(ExportTessaly(path, &out, warnings, kLaterForm));
    return out;
  }
  std::vector<std::string> Check(const std::string& path) {
    CheckResult result;
    EXPECT_OK(CheckTessaly(path, &result, kLaterForm));
    return result.problems;
  }

  ::quorvane::testing::TempDir dir_;
};

const char kOldDescription[] = R"({"agreement": "A", "ads": [{"url": "u", "seconds": 5}],
  "rooms": [{"name": "Lobby", "url": "http://lobby"}, {"name": "Den", "url": "http://den"}]})";

// A description written before the columns were added makes a database the program runs on;
// export writes every member (null, false), and create reads that back to the same text.
TEST_F(OptionalColumn, LeftOutGivesADatabaseThatChecksAndExportsEveryMember) {
  const std::string mdb = Create("old", kOldDescription, kLaterForm);
  EXPECT_EQ(Check(mdb), std::vector<std::string>{});
  std::vector<std::string> warnings;
  const std::string exported = Export(mdb, &warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_NE(
      exported.find(R"({"name": "Lobby", "url": "http://lobby", "topic": null, "open": false})"),
      std::string::npos)
      << exported;

  json given = json::parse(exported);
  given["rooms"][1]["topic"] = "Books";
  given["rooms"][1]["open"] = true;
  const std::string again = Create("given", given.dump(), kLaterForm);
  EXPECT_EQ(Check(again), std::vector<std::string>{});
  const std::string second = Export(again, &warnings);
  EXPECT_EQ(json::parse(second), given);
  EXPECT_EQ(Export(Create("third", second, kLaterForm), &warnings), second);
  EXPECT_EQ(warnings, std::vector<std::string>{});
}

// A database made before the columns were added lacks them: export says so and writes what a
// description that leaves them out stores; check names them, as it names any missing column.
TEST_F(OptionalColumn, AFileWithoutTheColumnsExportsThemAsLeftOut) {
  const std::string mdb = Create("older", kOldDescription, kEarlierForm);
  std::vector<std::string> warnings;
  const json exported = json::parse(Export(mdb, &warnings));
  EXPECT_EQ(exported["rooms"][0], json::parse(R"({"name": "Lobby", "url": "http://lobby",
                                                  "topic": null, "open": false})"));
  EXPECT_EQ(warnings, (std::vector<std::string>{"table ROOMS has no column Topic",
                                                "table ROOMS has no column Open"}));
  EXPECT_EQ(Check(mdb), warnings);
}

// A yes/no column the file holds as text is exported as false, with the rows named.
TEST_F(OptionalColumn, AYesNoOfAnotherTypeIsExportedAsFalseWithAWarning) {
  const std::string checksum = main_window::ChecksumForAdCount(1).value();
  const std::string mdb = Create("texts", R"({"tables": [
    {"name": "CKSUM", "columns": [{"name": "CheckSum", "type": "text"},
      {"name": "ReadUser", "type": "yes/no"}, {"name": "UserAgree", "type": "memo"}],
     "rows": [[")" + checksum + R"(", false, "A"]]},
    {"name": "ADS", "columns": [{"name": "AdURL", "type": "text"}, {"name": "TimeInterval", "type": "long"}],
     "rows": [["u", 5]]},
    {"name": "ROOMS", "columns": [{"name": "RoomName", "type": "text"}, {"name": "RoomURL", "type": "text"},
      {"name": "Topic", "type": "text"}, {"name": "Open", "type": "text"}],
     "rows": [["a", "u", null, "True"], ["b", "u", null, null]]}]})",
                                 main_window::kTables);
  std::vector<std::string> warnings;
  const json exported = json::parse(Export(mdb, &warnings));
  EXPECT_EQ(exported["rooms"][0]["open"], false);
  EXPECT_EQ(warnings,
            std::vector<std::string>{
                "table ROOMS, column Open is not yes/no in rows 1, 2: exported as false"});
}

}  // namespace
}  // namespace quorvane::db::testing
