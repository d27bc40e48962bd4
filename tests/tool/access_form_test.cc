// Created files as a strict reader sees them: Jackcess (../shared/tools/jackcess-check) must
// find what it finds in an Access-made empty database (format V2000, the same system tables
// with the same indexes, the ACE rows, the database, summary and user-defined properties), walk
// every index clean and find the page maps consistent; and a file that Jackcess has edited
// must still read the same with our engine as with the jet-oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "process.h"

namespace quorvane::db::testing {
namespace {

using nlohmann::json;

const std::string kEmptyAccessFile = QUORVANE_ACCESS_FIXTURES "/v2000-empty.mdb";

#define REQUIRE_JACKCESS()                                                                   \
  do {                                                                                       \
    if (!HaveJackcess())                                                                     \
      QUORVANE_SKIP_OR_FAIL(                                                                 \
          "jackcess-check, java or the commons jars missing (" QUORVANE_JACKCESS_CHECK ")"); \
    if (!FileExists(kEmptyAccessFile))                                                       \
      QUORVANE_SKIP_OR_FAIL("Access fixture missing: " + kEmptyAccessFile);                  \
    if (!FileExists(QUORVANE_JET_ORACLE))                                                    \
      QUORVANE_SKIP_OR_FAIL(std::string("no jet-oracle at ") + QUORVANE_JET_ORACLE);         \
  } while (false)

bool StartsWith(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// What `check --system --deep` says about the system objects, without what depends on the
// rows (row and entry counts, root pages): the system-table list, each system table's columns
// and indexes, and the property counts.
struct Inventory {
  std::string format;
  std::set<std::string> lines;
  long ace_rows = -1;
  std::vector<std::string> problems;  // PROBLEM lines, and INDEX lines not ending in OK
  std::string result;
};

Inventory ReadInventory(const std::string& report) {
  Inventory inv;
  for (const std::string& line : Lines(report)) {
    if (StartsWith(line, "OPEN format=")) inv.format = line.substr(12, line.find(' ', 12) - 12);
    if (StartsWith(line, "SYSTEM TABLES ") || StartsWith(line, "DEEP ")) inv.lines.insert(line);
    if (StartsWith(line, "TABLE MSys")) {
      // TABLE NAME rows=N tdefRowCount=N columns=C indexes=I realIndexes=R
      const size_t rows = line.find(" rows=");
      const size_t columns = line.find(" columns=");
      inv.lines.insert(line.substr(0, rows) + line.substr(columns));
      if (StartsWith(line, "TABLE MSysACEs ")) inv.ace_rows = std::atol(line.c_str() + rows + 6);
    }
    if (StartsWith(line, "INDEX ")) {
      if (line.size() < 3 || line.compare(line.size() - 3, 3, " OK") != 0) {
        inv.problems.push_back(line);
      }
      if (StartsWith(line, "INDEX MSys")) inv.lines.insert(line.substr(0, line.find(" entries=")));
    }
    if (StartsWith(line, "PROBLEM")) inv.problems.push_back(line);
    if (StartsWith(line, "RESULT: ")) inv.result = line.substr(8);
  }
  return inv;
}

const Inventory& AccessInventory() {
  static const Inventory inventory = [] {
    const ProcessResult o = Jackcess({"check", kEmptyAccessFile, "--system", "--deep"});
    EXPECT_EQ(o.exit_code, 0) << o.out << o.err;
    return ReadInventory(o.out);
  }();
  return inventory;
}

std::string Quoted(const std::string& s) {
  std::string q = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') q += '\\';
    q += c;
  }
  return q + "\"";
}

std::string TessalyDescription(int ads, int rooms) {
  std::string d = "{\"agreement\": \"Read me.\", \"accepted\": false, \"ads\": [";
  for (int i = 0; i < ads; ++i) {
    d += (i ? "," : "") + std::string("{\"url\": \"http://ads.example/") + std::to_string(i) +
         ".html\", \"seconds\": " + std::to_string(1 + i % 30) + "}";
  }
  d += "], \"rooms\": [";
  for (int i = 0; i < rooms; ++i) {
    d += (i ? "," : "") + std::string("{\"name\": \"Room ") + std::to_string(i) +
         "\", \"url\": \"http://chat.example/" + std::to_string(i) + "\"}";
  }
  return d + "]}";
}

// People: Id long primary key, Name text(100) indexed, Score double, Note memo; `rows` rows
// whose names repeat now and then and carry Latin-1 letters.
std::string PeopleDescription(int rows) {
  std::string d =
      "{\"tables\": [{\"name\": \"People\", \"columns\": ["
      "{\"name\": \"Id\", \"type\": \"long\"}, {\"name\": \"Name\", \"type\": \"text\", "
      "\"size\": 100}, {\"name\": \"Score\", \"type\": \"double\"}, {\"name\": \"Note\", "
      "\"type\": \"memo\"}], \"indexes\": [{\"name\": \"PrimaryKey\", \"columns\": [\"Id\"], "
      "\"primary\": true}, {\"name\": \"Name\", \"columns\": [\"Name\"]}], \"rows\": [";
  for (int i = 0; i < rows; ++i) {
    d += (i ? "," : "") + std::string("[") + std::to_string(i) + ", " +
         Quoted("Näme " + std::to_string((i * 7919) % (rows - rows / 50))) + ", " +
         std::to_string(i % 1000) + ".5, " + (i % 3 ? Quoted("n" + std::to_string(i)) : "null") +
         "]";
  }
  return d + "]}]}";
}

const std::string kReadmeExample =
    R"({"agreement": "Be kind in the rooms.\r\nThe ads pay for them.",
 "accepted": false,
 "ads": [{"url": "https://ads.example.com/spring.html", "seconds": 10},
         {"url": "https://ads.example.com/summer.html", "seconds": 8}],
 "rooms": [{"name": "The Lobby", "url": "https://chat.example.com/lobby"},
           {"name": "Reading Garden", "url": "https://chat.example.com/garden"}]})";

// Long texts and texts beyond Latin-1, in columns with and without an index and in the
// table's name (which the catalog's name index holds).
std::string TextsDescription() {
  std::string long_memo;
  for (int i = 0; i < 20000; ++i) long_memo += "Ωμέγα ☃ ";
  return "{\"tables\": [{\"name\": \"Κείμενα\", \"columns\": [{\"name\": \"Key\", \"type\": "
         "\"text\", \"size\": 255}, {\"name\": \"Body\", \"type\": \"memo\"}, {\"name\": "
         "\"Line\", \"type\": \"text\"}], \"indexes\": [{\"name\": \"ByKey\", \"columns\": "
         "[\"Key\"], \"unique\": true}], \"rows\": [[" +
         Quoted(std::string(255, 'k')) + "," + Quoted(long_memo) + "," +
         Quoted("日本語のテキスト 😀") + "], [\"Ça va, Zoë?\", " + Quoted(std::string(70000, 'a')) +
         ", \"Кириллица\"], [\"Ключ 日本語\", \"\", \"\"], [\"\", \"\", \"\"], "
         "[null, null, null]]}]}";
}

// Every column type the builder makes, each in an index of its own beside a composite one.
const std::string kEveryTypeDescription = R"({"tables": [{"name": "Every",
 "columns": [{"name": "B", "type": "boolean"}, {"name": "Y", "type": "byte"},
             {"name": "I", "type": "integer"}, {"name": "L", "type": "long"},
             {"name": "F", "type": "single"}, {"name": "D", "type": "double"},
             {"name": "C", "type": "currency"}, {"name": "T", "type": "datetime"},
             {"name": "S", "type": "text", "size": 20}, {"name": "M", "type": "memo"}],
 "indexes": [{"name": "PrimaryKey", "columns": ["L"], "primary": true},
             {"name": "ByB", "columns": ["B"]}, {"name": "ByY", "columns": ["Y"]},
             {"name": "ByI", "columns": ["I"]}, {"name": "ByF", "columns": ["F"]},
             {"name": "ByD", "columns": ["D"]}, {"name": "ByC", "columns": ["C"]},
             {"name": "ByT", "columns": ["T"]}, {"name": "ByS", "columns": ["S"]},
             {"name": "Mixed", "columns": ["S", "T", "I"], "unique": true}],
 "rows": [[true, 0, -32768, -2147483648, -1.5, -1e300, "-922337203685477.5808",
           "1899-12-29T06:00:00", "zeta", "m"],
          [false, 255, 32767, 2147483647, 3.25, 1e-300, "922337203685477.5807",
           "2026-12-18T20:00:00", "Alpha", null],
          [false, null, null, 0, null, null, null, null, null, null],
          [true, 7, 0, 1, 0, 0, "0.0001", "1999-01-01T00:00:00", "alpha", "x"]]}]})";

struct CreatedCase {
  const char* name;
  std::function<std::string()> description;
};

// clang-format off
const CreatedCase kCreatedCases[] = {
  {"ReadmeExample",          [] { return kReadmeExample; }},
  {"Ads30000Rooms100000",    [] { return TessalyDescription(30000, 100000); }},
  {"LongAndNonAsciiTexts",   [] { return TextsDescription(); }},
  {"EveryColumnType",        [] { return kEveryTypeDescription; }},
  {"TextIndex100000Rows",    [] { return PeopleDescription(100000); }},
};
// clang-format on

void PrintTo(const CreatedCase& c, std::ostream* os) { *os << c.name; }

class CreatedFileTest : public ToolTest, public ::testing::WithParamInterface<CreatedCase> {};

TEST_P(CreatedFileTest, JackcessSeesWhatAnAccessMadeFileHas) {
  REQUIRE_JACKCESS();
  const std::string file = Create("created", GetParam().description());
  const ProcessResult check = Jackcess({"check", file, "--system", "--deep"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  const Inventory ours = ReadInventory(check.out);
  const Inventory& access = AccessInventory();
  EXPECT_EQ(ours.format, "V2000");
  EXPECT_EQ(ours.result, "OK");
  EXPECT_TRUE(ours.problems.empty()) << ::testing::PrintToString(ours.problems);
  EXPECT_EQ(ours.lines, access.lines);
  // Access's 52 rights rows for its own objects, then three for each user table.
  const ProcessResult tables = Db({"tables", file});
  ASSERT_EQ(tables.exit_code, 0) << tables.err;
  EXPECT_EQ(access.ace_rows, 52);
  EXPECT_EQ(ours.ace_rows, 52 + 3 * static_cast<long>(Lines(tables.out).size()));

  const ProcessResult maps = Jackcess({"maps", file});
  EXPECT_EQ(maps.exit_code, 0) << maps.out << maps.err;
  EXPECT_NE(maps.out.find("RESULT: OK"), std::string::npos) << maps.out;
  // Our strict reader agrees: every tree, entry and map clean.
  const ProcessResult verify = Db({"verify", file});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;

  // The other readers still read every table as we do.
  for (const std::string& table : Lines(tables.out)) {
    SCOPED_TRACE(table);
    const ProcessResult ours_dump = Db({"dump", file, table});
    const ProcessResult oracle_dump = Oracle({file, table});
    ASSERT_EQ(ours_dump.exit_code, 0) << ours_dump.err;
    ASSERT_EQ(oracle_dump.exit_code, 0) << oracle_dump.err;
    EXPECT_TRUE(ours_dump.out == oracle_dump.out) << "dumps differ";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, CreatedFileTest, ::testing::ValuesIn(kCreatedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A table as our dump gives it: the rows, each a JSON array.
std::vector<json> DumpRows(const std::string& file, const std::string& table) {
  const ProcessResult dump = Db({"dump", file, table});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  std::vector<json> rows;
  const std::vector<std::string> lines = Lines(dump.out);
  for (size_t i = 1; i < lines.size(); ++i) rows.push_back(json::parse(lines[i]));
  return rows;
}

// The catalog's and MSysACEs' rows of a file with object ids replaced by object names (ids
// differ between files: the TDEF pages lie elsewhere), so two files compare. AccessLayout,
// which Access adds on its first open, is left out.
struct SystemRows {
  std::multiset<std::string> catalog;             // name, parent, type, flags, owner, properties
  std::multiset<std::string> aces;                // object, SID, rights, inheritable
  std::map<std::string, std::string> properties;  // name -> LvProp
};

SystemRows ReadSystemRows(const std::string& file) {
  SystemRows out;
  std::map<int64_t, std::string> names;
  const std::vector<json> catalog = DumpRows(file, "MSysObjects");
  for (const json& row : catalog) names[row[0].get<int64_t>()] = row[2].get<std::string>();
  for (const json& row : catalog) {
    const std::string name = row[2].get<std::string>();
    if (name == "AccessLayout") continue;
    const int64_t parent = row[1].get<int64_t>();
    out.catalog.insert(name + " in " + (names.count(parent) ? names[parent] : "the root") +
                       ", type " + row[3].dump() + ", flags " + row[7].dump() + ", owner " +
                       row[6].dump());
    if (!row[14].is_null()) out.properties[name] = row[14].get<std::string>();
  }
  for (const json& row : DumpRows(file, "MSysACEs")) {
    const int64_t id = row[0].get<int64_t>();
    out.aces.insert((names.count(id) ? names[id] : "id " + std::to_string(id)) + " " +
                    row[1].dump() + " " + row[2].dump() + " " + row[3].dump());
  }
  return out;
}

// The catalog rows, owners, rights and properties of an Access-made empty file, and for each
// user table what Access gives a new table: the Tables container's inheritable rights but the
// creator's, not inheritable.
TEST_F(ToolTest, CreatedFilesHaveAccesssCatalogRowsRightsAndProperties) {
  if (!FileExists(kEmptyAccessFile))
    QUORVANE_SKIP_OR_FAIL("Access fixture missing: " + kEmptyAccessFile);
  SystemRows access = ReadSystemRows(kEmptyAccessFile);
  const std::string file = Create("created", kReadmeExample);
  SystemRows ours = ReadSystemRows(file);
  const char* const kTables[] = {"CKSUM", "ADS", "ROOMS"};
  ASSERT_EQ(access.catalog.size(), 17u);  // 18 rows but AccessLayout
  ASSERT_EQ(access.aces.size(), 52u);

  std::multiset<std::string> expected_catalog = access.catalog;
  for (const char* table : kTables) {
    expected_catalog.insert(std::string(table) + " in Tables, type 1, flags 0, owner \"a633\"");
  }
  EXPECT_EQ(ours.catalog, expected_catalog);

  std::multiset<std::string> expected_aces = access.aces;
  for (const std::string& ace : access.aces) {
    // "Tables SID ACM true", but the creator's ("a736").
    if (ace.rfind("Tables ", 0) != 0 || ace.find("\"a736\"") != std::string::npos) continue;
    if (ace.compare(ace.size() - 5, 5, " true") != 0) continue;
    for (const char* table : kTables) {
      expected_aces.insert(table + ace.substr(6, ace.size() - 6 - 5) + " false");
    }
  }
  EXPECT_EQ(ours.aces, expected_aces);

  // The database and user-defined properties as Access writes them, byte for byte; the summary
  // holds this file's title, author and company in Access's form.
  EXPECT_EQ(ours.properties["MSysDb"], access.properties["MSysDb"]);
  EXPECT_EQ(ours.properties["UserDefined"], access.properties["UserDefined"]);
  EXPECT_EQ(ours.properties.size(), 3u);
  const std::string summary = ours.properties["SummaryInfo"];
  auto hex_ucs2 = [](const std::string& text) {
    static const char kDigits[] = "0123456789abcdef";
    std::string h;
    for (const char ch : text) {
      const auto c = static_cast<unsigned char>(ch);
      h += kDigits[c >> 4];
      h += kDigits[c & 15];
      h += "00";
    }
    return h;
  };
  for (const char* value : {"created", "Admin", "Quorvane"}) {
    EXPECT_NE(summary.find(hex_ucs2(value)), std::string::npos) << value;
  }
  EXPECT_EQ(summary.substr(0, 8), access.properties["SummaryInfo"].substr(0, 8));  // "MR2\0"
}

TEST_F(ToolTest, AFileJackcessEditedReadsTheSameWithOurEngine) {
  REQUIRE_JACKCESS();
  const std::string file = Create("edited", PeopleDescription(20000));
  const ProcessResult edit = RunJackcessProgram("EditCreated", {file});
  ASSERT_EQ(edit.exit_code, 0) << edit.out << edit.err;

  const ProcessResult check = Jackcess({"check", file, "--system", "--deep"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("INDEX People#2[ByScore](Score:DOUBLE)"), std::string::npos)
      << check.out;
  // The trees Jackcess rewrote, and the index on a double it added, walk clean for us too.
  const ProcessResult verify = Db({"verify", file});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
  const ProcessResult ours = Db({"dump", file, "People"});
  const ProcessResult oracle = Oracle({file, "People"});
  ASSERT_EQ(ours.exit_code, 0) << ours.err;
  ASSERT_EQ(oracle.exit_code, 0) << oracle.err;
  // The renamed row no longer fits its page: Jackcess moved it and left a redirect at its old
  // place. We list it there, as Jackcess does; mdb-reader lists it where it now lies. So the
  // rows compare as sets.
  std::vector<std::string> our_rows = Lines(ours.out), oracle_rows = Lines(oracle.out);
  std::sort(our_rows.begin(), our_rows.end());
  std::sort(oracle_rows.begin(), oracle_rows.end());
  EXPECT_TRUE(our_rows == oracle_rows) << "the dumps hold different rows";
  // 20 000 rows, 300 added, 200 deleted among the first 2 000 (ids ending in 3), one renamed.
  EXPECT_EQ(Lines(ours.out).size(), 1u + 20000 + 300 - 200);
  EXPECT_NE(ours.out.find("Renamed Ünïcode"), std::string::npos);
  EXPECT_NE(ours.out.find("Added ë 299"), std::string::npos);
}

}  // namespace
}  // namespace quorvane::db::testing
