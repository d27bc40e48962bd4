// quorvane-db as the operator runs it: create, dump, export, check, accept/reset, checksum and
// the command line itself, each run as a whole process on files made in a temporary folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "core/windows/checksum.h"
#include "process.h"

namespace quorvane::db::testing {
namespace {

using main_window::ChecksumForAdCount;
using nlohmann::json;

// The expected text comes from the main window's own checksum function rather than from literals.
// value() needs a result to be there, so pass a count from 0 to 31767, the range that the checksum
// command accepts below.
std::string Checksum(int64_t ads) { return ChecksumForAdCount(ads).value(); }

// JSON from its text: clearer than nested braces, which nlohmann reads as objects wherever
// every element is a pair that starts with a text.
json J(const std::string& text) { return json::parse(text); }

// A generic description of one table; `rows` is JSON text.
json Table(const std::string& name, const json& columns, const std::string& rows = "[]") {
  // The rows are parsed here, so malformed row text throws while the test is being set up and does
  // not reach the tool.
  json t = json::object();
  t["name"] = name;
  t["columns"] = columns;
  t["rows"] = J(rows);
  return t;
}
json Col(const std::string& name, const std::string& type) {
  json c = json::object();
  c["name"] = name;
  c["type"] = type;
  return c;
}
// The order of the pairs is the order of the columns: rows give their values by position, and the
// tests below pick columns by number.
json Cols(std::initializer_list<std::pair<const char*, const char*>> columns) {
  json list = json::array();
  for (const auto& [name, type] : columns) list.push_back(Col(name, type));
  return list;
}
// Tables are added one at a time, so a single table still makes an array of one. Their order
// counts, since the tables command is expected to list them in it.
json Tables(std::initializer_list<json> tables) {
  json d = json::object();
  d["tables"] = json::array();
  for (const json& t : tables) d["tables"].push_back(t);
  return d;
}

// These are the layouts that create gives the three tables of the short form, as the first test
// shows. With them a generic description can make one table wrong or empty while the others stay
// right.
const json kCksumColumns =
    Cols({{"CheckSum", "text"}, {"ReadUser", "boolean"}, {"UserAgree", "memo"}});
const json kAdsColumns = Cols({{"AdURL", "text"}, {"TimeInterval", "long"}});
const json kRoomsColumns = Cols({{"RoomName", "text"}, {"RoomURL", "text"}});

// There is no "checksum" key, so create works the checksum out from the two ads. The values
// include a line break, quotes, letters outside ASCII and 32767, the longest interval that check
// accepts. Each call returns a new object, which tests may change freely.
json Tessaly() {
  return J(R"({"agreement": "Be kind.\r\nNo spam. \u00e9\u00e8 \u4e2d", "accepted": false,
               "ads": [{"url": "file:///demo/ad1.html", "seconds": 10},
                       {"url": "http://ads.example/2", "seconds": 32767}],
               "rooms": [{"name": "Lobby", "url": "file:///demo/lobby.html"},
                         {"name": "Garden \"East\"", "url": "http://chat.example/garden"}]})");
}

// ---- create, dump ---------------------------------------------------------------------------

class ToolCreate : public ToolTest {};

TEST_F(ToolCreate, TessalyFormGivesTheThreeTablesAndTheChecksum) {
  const std::string mdb = Create("tessaly", Tessaly().dump());
  EXPECT_EQ(Db({"tables", mdb}).out, "CKSUM\nADS\nROOMS\n");
  // clang-format off
  const struct { const char* table; std::vector<std::string> lines; } kExpected[] = {
    {"CKSUM", {R"([["CheckSum","text"],["ReadUser","boolean"],["UserAgree","memo"]])",
               "[\"" + Checksum(2) + "\",false,\"Be kind.\\r\\nNo spam. \u00e9\u00e8 \u4e2d\"]"}},
    {"ADS",   {R"([["AdURL","text"],["TimeInterval","long"]])",
               R"(["file:///demo/ad1.html",10])",
               R"(["http://ads.example/2",32767])"}},
    {"ROOMS", {R"([["RoomName","text"],["RoomURL","text"]])",
               R"(["Lobby","file:///demo/lobby.html"])",
               R"(["Garden \"East\"","http://chat.example/garden"])"}},
  };
  // clang-format on
  for (const auto& c : kExpected) {
    SCOPED_TRACE(c.table);
    const ProcessResult dump = Db({"dump", mdb, c.table});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // The whole output is compared, header line first, so a missing, extra or reordered row fails
    // as well.
    EXPECT_EQ(Lines(dump.out), c.lines);
  }
}

TEST_F(ToolCreate, ChecksumKeyStoresItsTextAndNullsAreKept) {
  json d = Tessaly();
  d["checksum"] = "0.5";
  d["agreement"] = nullptr;
  d["ads"][0]["url"] = nullptr;
  d["ads"][1]["seconds"] = nullptr;
  const std::string mdb = Create("tessaly", d.dump());
  EXPECT_EQ(Lines(Db({"dump", mdb, "CKSUM"}).out)[1], R"(["0.5",false,null])");
  EXPECT_EQ(Lines(Db({"dump", mdb, "ADS"}).out),
            (std::vector<std::string>{R"([["AdURL","text"],["TimeInterval","long"]])",
                                      R"([null,10])", R"(["http://ads.example/2",null])"}));
}

// The generic form with every type the builder writes, a Null of each, an empty table and a
// memo longer than a page.
json EveryType() {
  const json columns = Cols({{"T", "text"},
                             {"M", "memo"},
                             {"B", "yes/no"},
                             {"Y", "byte"},
                             {"I", "integer"},
                             {"L", "long"},
                             {"S", "single"},
                             {"D", "double"},
                             {"C", "currency"},
                             {"W", "datetime"}});
  // The first two rows hold opposite ends of the whole-number types: 255 and 0 for byte, -32768
  // and 32767 for integer, 2147483647 and -2147483648 for long. Currency is given once as text and
  // once as a number. In the row of Nulls the yes/no column has false, because create refuses a
  // null there.
  const std::string rows =
      R"([["a\"b\\c", ")" + std::string(6000, 'm') + R"(", true, 255, -32768, 2147483647, 0.5,
           444.555, "-12.3456", "1974-09-21T13:45:30.250"],
          ["", "short", false, 0, 32767, -2147483648, -1.25, 1e-7, 7, "2000-02-29T00:00:00"],
          [null, null, false, null, null, null, null, null, null, null]])";
  json short_text = Cols({{"Short", "text"}});
  // Three characters at most: RefusesDescriptionsThatDoNotFit puts "abcd" into this column to go
  // one over.
  short_text[0]["size"] = 3;
  return Tables({Table("Every", columns, rows), Table("Empty", short_text)});
}

// Some things come back in another form than they went in: yes/no is reported as boolean and
// single as float, currency is text with four decimals (7 becomes "7.0000"), and a date gets its
// milliseconds ("2000-02-29T00:00:00" gains ".000").
const std::vector<std::string> kEveryTypeDump = {
    R"([["T","text"],["M","memo"],["B","boolean"],["Y","byte"],["I","integer"],["L","long"],)"
    R"(["S","float"],["D","double"],["C","currency"],["W","datetime"]])",
    R"(["a\"b\\c",")" + std::string(6000, 'm') +
        R"(",true,255,-32768,2147483647,0.5,444.555,"-12.3456","1974-09-21T13:45:30.250"])",
    R"(["","short",false,0,32767,-2147483648,-1.25,1e-7,"7.0000","2000-02-29T00:00:00.000"])",
    R"([null,null,false,null,null,null,null,null,null,null])",
};

TEST_F(ToolCreate, GenericFormGivesEveryTypeBack) {
  const std::string mdb = Create("every", EveryType().dump());
  EXPECT_EQ(Db({"tables", mdb}).out, "Every\nEmpty\n");
  EXPECT_EQ(Lines(Db({"dump", mdb, "Every"}).out), kEveryTypeDump);
  // Without rows the dump is the header line alone, not an empty output.
  EXPECT_EQ(Db({"dump", mdb, "Empty"}).out, "[[\"Short\",\"text\"]]\n");
}

// Compares three readers on the same files: the tool's dump must equal the oracle's text exactly,
// while mdb-json, whose output has another form, must agree with the oracle value by value.
TEST_F(ToolCreate, CreatedFilesReadTheSameInTheOracleAndMdbJson) {
  if (!FileExists(QUORVANE_JET_ORACLE))
    QUORVANE_SKIP_OR_FAIL("no jet-oracle at " QUORVANE_JET_ORACLE);
  // 127 is the usual exit code for a command that was not found; with any other code mdb-json is
  // taken to be there.
  if (RunProcess({"mdb-json", "--version"}).exit_code == 127) QUORVANE_SKIP_OR_FAIL("no mdb-json");
  const std::string every = Create("every", EveryType().dump());
  const std::string tessaly = Create("tessaly", Tessaly().dump());
  for (const auto& [mdb, table] :
       std::vector<std::pair<std::string, std::string>>{{every, "Every"},
                                                        {every, "Empty"},
                                                        {tessaly, "CKSUM"},
                                                        {tessaly, "ADS"},
                                                        {tessaly, "ROOMS"}}) {
    SCOPED_TRACE(table);
    const ProcessResult oracle = Oracle({mdb, table});
    ASSERT_EQ(oracle.exit_code, 0) << oracle.err;
    EXPECT_EQ(Db({"dump", mdb, table}).out, oracle.out);

    // mdb-json leaves Nulls out, writes yes/no as 1/0, currency as a number and dates in the
    // form asked for; everything else must be the oracle's value.
    const ProcessResult mdb_json = RunProcess({"mdb-json", "-T", "%Y-%m-%dT%H:%M:%S", mdb, table});
    ASSERT_EQ(mdb_json.exit_code, 0) << mdb_json.err;
    const std::vector<std::string> oracle_lines = Lines(oracle.out);
    const std::vector<std::string> json_lines = Lines(mdb_json.out);
    // mdb-json writes one object per row and no header, hence the one line more from the oracle;
    // for table Empty that is 0 against 1. A mismatch has to stop the test, because the loop reads
    // oracle_lines[r + 1].
    ASSERT_EQ(json_lines.size() + 1, oracle_lines.size());
    const json header = json::parse(oracle_lines[0]);
    for (size_t r = 0; r < json_lines.size(); ++r) {
      const json expected = json::parse(oracle_lines[r + 1]);
      const json got = json::parse(json_lines[r]);
      for (size_t c = 0; c < header.size(); ++c) {
        const std::string name = header[c][0];
        const std::string type = header[c][1];
        SCOPED_TRACE("row " + std::to_string(r + 1) + ", column " + name);
        const json& want = expected[c];
        if (want.is_null() || want == "") {
          // mdb-json writes an empty text as it writes a Null: not at all.
          EXPECT_FALSE(got.contains(name) && !got[name].is_null()) << got.dump();
        } else if (type == "boolean") {
          // value() gives a null for a missing key, so a false that mdb-json left out would fail
          // here: it must be written as 0.
          EXPECT_EQ(got.value(name, json()), want.get<bool>() ? 1 : 0);
        } else if (type == "currency") {
          // The oracle gives currency as text, such as "-12.3456", so it is turned into a number
          // before the two are compared.
          EXPECT_DOUBLE_EQ(got.value(name, json(0)).get<double>(),
                           std::stod(want.get<std::string>()));
        } else if (type == "datetime") {
          // The first 19 characters run up to the seconds: "1974-09-21T13:45:30.250" becomes
          // "1974-09-21T13:45:30", which is all that the format passed to mdb-json prints.
          EXPECT_EQ(got.value(name, json()), want.get<std::string>().substr(0, 19));
        } else if (want.is_number()) {
          // The margin grows with the value: about 0.00044 for 444.555 and about 2147 for
          // 2147483647, while a 0 has to match exactly.
          const double w = want.get<double>();
          EXPECT_NEAR(got.value(name, json(0)).get<double>(), w, std::fabs(w) * 1e-6);
        } else {
          // Text and memo values end up here and must match in full, including all 6000 characters
          // of the long memo.
          EXPECT_EQ(got.value(name, json()), want);
        }
      }
    }
  }
}

// The changed copies below each break one rule and are otherwise complete, so the message has to
// be about that rule. Indexes in the code count from 0, rows and ads in the messages from 1.
TEST_F(ToolCreate, RefusesDescriptionsThatDoNotFit) {
  json too_many = Tessaly();
  too_many["ads"] = json::array();
  // The <= gives one ad more than the limit, the 31768 that the message must name.
  for (int i = 0; i <= main_window::kMaxAds; ++i)
    too_many["ads"].push_back(J(R"({"url": "u", "seconds": 1})"));
  json wrong_value = EveryType();
  // This is row 2, column L in the message. The text "12" is refused although it reads as a
  // number: create does not convert it.
  wrong_value["tables"][0]["rows"][1][5] = "12";
  json long_text = EveryType();
  long_text["tables"][1]["rows"] = J(R"([["abcd"]])");
  json bad_type = EveryType();
  bad_type["tables"][0]["columns"][0]["type"] = "varchar";
  json short_row = EveryType();
  // Leaves nine values for ten columns.
  short_row["tables"][0]["rows"][0].erase(0);
  json null_bool = EveryType();
  null_bool["tables"][0]["rows"][2][2] = nullptr;
  json misspelt = Tessaly();
  // The right key "rooms" is still there, so the refusal is for the unknown key and not for a
  // missing one.
  misspelt["room"] = json::array();
  json bad_date = EveryType();
  // The form is right, but February has no 30th, so the date itself has to be checked and not only
  // its pattern.
  bad_date["tables"][0]["rows"][0][9] = "1974-02-30T00:00:00";
  json indexes_object = EveryType();
  // The four index cases go from the list as a whole down to single values in it. An unknown key
  // is reported by the index's number ("index 1"), a wrong value by the index's name ("index I").
  indexes_object["tables"][0]["indexes"] = J(R"({"name": "I"})");
  json index_key = EveryType();
  index_key["tables"][0]["indexes"] = J(R"([{"name": "I", "columns": ["L"], "sort": "asc"}])");
  json index_column = EveryType();
  index_column["tables"][0]["indexes"] = J(R"([{"name": "I", "columns": [1]}])");
  json index_flag = EveryType();
  index_flag["tables"][0]["indexes"] = J(R"([{"name": "I", "columns": ["L"], "unique": 1}])");
  // clang-format off
  const struct { const char* name; std::string description; const char* message; } kCases[] = {
    {"malformed JSON",      "{\"agreement\": \"a\",\n \"ads\": [}",          "line 2, column"},
    {"not an object",       "[]",                                            "JSON object"},
    {"too many ads",        too_many.dump(),                                 "31768 ads"},
    {"text in a long",      wrong_value.dump(),                              "table Every, row 2, column L"},
    {"text too long",       long_text.dump(),                                "table Empty, row 1, column Short"},
    {"unknown type",        bad_type.dump(),                                 "table Every, column T"},
    {"short row",           short_row.dump(),                                "table Every, row 1"},
    {"null yes/no",         null_bool.dump(),                                "table Every, row 3, column B"},
    {"misspelt key",        misspelt.dump(),                                 "\"room\""},
    {"no such date",        bad_date.dump(),                                 "table Every, row 1, column W"},
    {"indexes not a list",  indexes_object.dump(),                           "table Every: \"indexes\" must be an array"},
    {"unknown index key",   index_key.dump(),                                "table Every, index 1: unknown key \"sort\""},
    {"index column number", index_column.dump(),                             "table Every, index I: \"columns\" must hold"},
    {"index flag number",   index_flag.dump(),                               "table Every, index I: \"unique\" must be true"},
    {"fractional seconds",  R"({"agreement":"","ads":[{"url":"u","seconds":2.5}],"rooms":[]})", "ad 1"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WriteText(Path("bad.json"), c.description);
    const ProcessResult run = Db({"create", Path("bad.json"), Path("bad.mdb")});
    EXPECT_EQ(run.exit_code, 1);
    // The error must lead with the path of the description, where the mistake is, and not with
    // that of the database.
    EXPECT_TRUE(run.err.starts_with("quorvane-db: " + Path("bad.json") + ": ")) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // A refusal must leave no database behind. All cases use the same path, so a file left by one
    // would make the later ones fail as well.
    EXPECT_FALSE(FileExists(Path("bad.mdb")));
  }
  const ProcessResult missing = Db({"create", Path("none.json"), Path("x.mdb")});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find(Path("none.json")), std::string::npos) << missing.err;
  WriteText(Path("ok.json"), Tessaly().dump());
  // Here the description is good and it is the output that can't be written, so the message must
  // name the database's path instead.
  const ProcessResult no_folder = Db({"create", Path("ok.json"), Path("no/such/folder/x.mdb")});
  EXPECT_EQ(no_folder.exit_code, 1);
  EXPECT_NE(no_folder.err.find(Path("no/such/folder/x.mdb")), std::string::npos) << no_folder.err;
}

TEST_F(ToolCreate, ReplacesAnExistingFileWhole) {
  const std::string mdb = Create("db", EveryType().dump());
  WriteText(Path("db.json"), Tessaly().dump());
  // The tables Every and Empty must be gone afterwards: create makes a new database and does not
  // add its tables to the old one.
  ASSERT_EQ(Db({"create", Path("db.json"), mdb}).exit_code, 0);
  EXPECT_EQ(Db({"tables", mdb}).out, "CKSUM\nADS\nROOMS\n");
  // A description that does not fit leaves the existing file as it was.
  const std::string before = ReadText(mdb);
  // The url is a number where a text is needed, so this description is refused.
  WriteText(Path("bad.json"),
            R"({"agreement": "a", "ads": [{"url": 5, "seconds": 1}], "rooms": []})");
  EXPECT_EQ(Db({"create", Path("bad.json"), mdb}).exit_code, 1);
  EXPECT_EQ(ReadText(mdb), before);
}

// The program and accept follow a link to the database; create keeps it and replaces what it
// leads to, so all three go on working on one file.
TEST_F(ToolCreate, ThroughALinkKeepsTheLinkAndReplacesItsTarget) {
  const std::string real = Create("real", EveryType().dump());
  // The link holds a bare name, which is looked up in the link's own folder, so it leads to
  // real.mdb beside it.
  ASSERT_EQ(::symlink("real.mdb", Path("Tessaly.mdb").c_str()), 0);
  WriteText(Path("db.json"), Tessaly().dump());
  const ProcessResult created = Db({"create", Path("db.json"), Path("Tessaly.mdb")});
  ASSERT_EQ(created.exit_code, 0) << created.err;
  struct stat st;
  // lstat looks at the link itself; stat would follow it and could not tell whether the link is
  // still there.
  ASSERT_EQ(::lstat(Path("Tessaly.mdb").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  // Read by its own name, the target has the new tables, so the new content did not just take the
  // link's place.
  EXPECT_EQ(Db({"tables", real}).out, "CKSUM\nADS\nROOMS\n");
  // accept goes in by the link and export by the real name, which shows that both still reach the
  // same file.
  ASSERT_EQ(Db({"accept", Path("Tessaly.mdb")}).exit_code, 0);
  EXPECT_NE(Db({"export", real}).out.find("\"accepted\": true"), std::string::npos);
}

// ---- export ---------------------------------------------------------------------------------

class ToolExport : public ToolTest {};

TEST_F(ToolExport, GivesBackTheDescriptionAndIsAFixedPoint) {
  // Export must report the file as it is: a checksum that does not fit the ads, a Null url and an
  // interval of 0 come back unchanged, without any repair.
  json broken = Tessaly();
  broken["checksum"] = "0.5";
  broken["accepted"] = true;
  broken["ads"][0]["url"] = nullptr;
  broken["ads"][1]["seconds"] = 0;
  for (const json& d : {Tessaly(), broken}) {
    SCOPED_TRACE(d.dump());
    const std::string mdb = Create("first", d.dump());
    const ProcessResult first = Db({"export", mdb});
    ASSERT_EQ(first.exit_code, 0) << first.err;
    EXPECT_EQ(first.err, "");
    // Parsed values are compared, so spacing and the order of keys don't matter. For Tessaly this
    // also shows that export adds no "checksum" key of its own.
    EXPECT_EQ(json::parse(first.out), d);
    const std::string again = Create("second", first.out);
    // The second round must repeat the first export byte for byte; of the two databases only the
    // sizes are compared.
    EXPECT_EQ(Db({"export", again}).out, first.out);
    EXPECT_EQ(ReadText(again).size(), ReadText(mdb).size());
  }
}

// A column the program binds as text but the file types otherwise is exported as the text the
// program's bound field shows: a date as its day number, currency without trailing zeros.
TEST_F(ToolExport, ValuesOfOtherTypesGoOutAsTheProgramShowsThem) {
  // Days count from 1899-12-30, which therefore gives "0"; 2020-01-01 is day 43831 and noon adds
  // half a day, hence "43831.5". There is no CKSUM table here, and export must succeed all the
  // same.
  const json d =
      Tables({Table("ROOMS", Cols({{"RoomName", "datetime"}, {"RoomURL", "currency"}}),
                    R"([["2020-01-01T12:00:00", "-12.3456"], ["1899-12-30T00:00:00", "7"]])"),
              Table("ADS", Cols({{"AdURL", "double"}, {"TimeInterval", "yes/no"}}),
                    R"([[0.5, true], [1e-7, false]])")});
  const ProcessResult run = Db({"export", Create("db", d.dump())});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json out = json::parse(run.out);
  EXPECT_EQ(out["rooms"], J(R"([{"name": "43831.5", "url": "-12.3456"},
                                {"name": "0", "url": "7"}])"));
  // The forms differ from those of dump: 1e-7 goes out as "1E-07", and a yes/no interval as the
  // text "True" or "False" instead of a JSON boolean.
  EXPECT_EQ(out["ads"], J(R"([{"url": "0.5", "seconds": "True"},
                              {"url": "1E-07", "seconds": "False"}])"));
}

// The description gives the checksum, but it equals the one worked out from the two ads. Without
// the key, create works it out anew when the exported ads are edited and built again.
TEST_F(ToolExport, LeavesOutAChecksumThatFollowsTheAds) {
  json d = Tessaly();
  d["checksum"] = Checksum(2);
  const ProcessResult run = Db({"export", Create("db", d.dump())});
  EXPECT_FALSE(json::parse(run.out).contains("checksum")) << run.out;
}

TEST_F(ToolExport, ExportsWhatAnIncompleteFileHasWithWarnings) {
  // The table's name in small letters still counts as CKSUM, and the warnings write it in
  // capitals. Only its first row goes out; the second one is just reported.
  const json d =
      Tables({Table("cksum", Cols({{"CheckSum", "text"}, {"UserAgree", "memo"}}),
                    R"([["x", "Agree"], ["y", "Second"]])"),
              Table("ADS", Cols({{"AdURL", "text"}, {"TimeInterval", "text"}, {"Extra", "long"}}),
                    R"([["a", "10", 1], ["b", "2.5", 2]])")});
  const ProcessResult run = Db({"export", Create("db", d.dump())});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  // What the file lacks gets a plain value: accepted is false without ReadUser, and rooms is empty
  // without ROOMS. The text "10" becomes the number 10, but "2.5" is no whole number and stays
  // text, with a warning that names row 2.
  const json expected = J(R"({"agreement": "Agree", "accepted": false, "checksum": "x",
                               "ads": [{"url": "a", "seconds": 10}, {"url": "b", "seconds": "2.5"}],
                               "rooms": []})");
  EXPECT_EQ(json::parse(run.out), expected);
  for (const char* warning :
       {"table ROOMS is missing", "table CKSUM has no column ReadUser", "table CKSUM has 2 rows",
        "column Extra is not exported", "(rows 2)"}) {
    EXPECT_NE(run.err.find(warning), std::string::npos) << warning << "\n" << run.err;
  }
  // No line may lack the prefix, so a warning can't run over into a second line.
  for (const std::string& line : Lines(run.err))
    EXPECT_TRUE(line.starts_with("quorvane-db: warning: ")) << line;
}

// ---- check ----------------------------------------------------------------------------------

class ToolCheck : public ToolTest {};

TEST_F(ToolCheck, SaysOkOnAGoodDatabase) {
  const std::string mdb = Create("good", Tessaly().dump());
  const ProcessResult run = Db({"check", mdb});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_EQ(run.out, mdb + ": OK, the program will run on it (2 ads, 2 rooms)\n");
}

TEST_F(ToolCheck, NamesEveryProblemOnItsOwnLine) {
  // The checksum is that of one ad because ads_ok has one row. A case built from these parts then
  // shows only the problem it adds.
  const std::string one_ad = "[[\"" + Checksum(1) + "\", false, \"a\"]]";
  const json cksum_ok = Table("CKSUM", kCksumColumns, one_ad);
  const json ads_ok = Table("ADS", kAdsColumns, R"([["u", 5]])");
  const json rooms_ok = Table("ROOMS", kRoomsColumns);
  // Rows 8 and 9 are good, since "10" and "1e1" are both the whole number 10, so no problem is
  // expected for them. The case that uses this table stores the checksum for nine ads, which keeps
  // a mismatch out of its list.
  const json text_intervals =
      Table("ADS", Cols({{"AdURL", "text"}, {"TimeInterval", "text"}}),
            R"([["u", "2.5"], ["u", "0"], ["u", "-3"], ["u", "40000"], ["u", ""], ["u", null],
                ["u", "ten"], ["u", "10"], ["u", "1e1"]])");
  // For 31768 ads there is no checksum to compare with, so the stored "0" must not lead to a
  // second problem: only the number of rows is reported.
  json too_many = J(R"({"agreement": "", "ads": [], "rooms": [], "checksum": "0"})");
  for (int i = 0; i <= main_window::kMaxAds; ++i)
    too_many["ads"].push_back(J(R"({"url": "u", "seconds": 1})"));
  json wrong = Tessaly();
  wrong["checksum"] = "0.5";
  json not_a_number = Tessaly();
  not_a_number["checksum"] = "sin(1002)";
  json null_checksum = Tessaly();
  null_checksum["checksum"] = nullptr;
  // Begins with the quote that closes the stored value, because the case puts the start of the
  // message, up to 0.5, in front of it.
  const std::string mismatch_2 = "\" is not the checksum for 2 ads, \"" + Checksum(2) + "\"";

  // clang-format off
  const struct { const char* name; json description; std::vector<std::string> problems; } kCases[] = {
    {"missing table", Tables({cksum_ok, ads_ok}),
     {"table ROOMS is missing"}},
    {"missing column", Tables({cksum_ok, rooms_ok, Table("ADS", Cols({{"AdURL", "text"}}), R"([["u"]])")}),
     {"table ADS has no column TimeInterval"}},
    {"names of another case are the names", Tables({cksum_ok, rooms_ok,
        Table("ads", Cols({{"adurl", "text"}, {"TIMEINTERVAL", "long"}}), R"([["u", 5]])")}),
     {}},
    {"ReadUser not yes/no", Tables({ads_ok, rooms_ok,
        Table("CKSUM", Cols({{"CheckSum", "text"}, {"ReadUser", "text"}, {"UserAgree", "memo"}}),
              "[[\"" + Checksum(1) + "\", \"False\", \"a\"]]")}),
     {"table CKSUM, column ReadUser is text, not yes/no: the acceptance cannot be stored in it"}},
    {"no CKSUM row", Tables({Table("CKSUM", kCksumColumns), ads_ok, rooms_ok}),
     {"table CKSUM has no rows"}},
    {"no ADS row", Tables({cksum_ok, Table("ADS", kAdsColumns), rooms_ok}),
     {"table ADS has no rows"}},
    {"bad intervals", Tables({Table("CKSUM", kCksumColumns, "[[\"" + Checksum(9) + "\", false, \"a\"]]"),
                              text_intervals, rooms_ok}),
     {"table ADS, row 1: TimeInterval \"2.5\" is not a whole number from 1 to 32767",
      "table ADS, row 2: TimeInterval \"0\" is not a whole number from 1 to 32767",
      "table ADS, row 3: TimeInterval \"-3\" is not a whole number from 1 to 32767",
      "table ADS, row 4: TimeInterval \"40000\" is not a whole number from 1 to 32767",
      "table ADS, row 5: TimeInterval is empty",
      "table ADS, row 6: TimeInterval is empty",
      "table ADS, row 7: TimeInterval \"ten\" is not a number"}},
    {"fractional double interval", Tables({cksum_ok, rooms_ok,
        Table("ADS", Cols({{"AdURL", "text"}, {"TimeInterval", "double"}}), R"([["u", 1.5]])")}),
     {"table ADS, row 1: TimeInterval \"1.5\" is not a whole number from 1 to 32767"}},
    {"wrong checksum", wrong, {"table CKSUM, row 1: CheckSum \"0.5" + mismatch_2}},
    {"checksum not a number", not_a_number, {"table CKSUM, row 1: CheckSum \"sin(1002)\" is not a number"}},
    {"empty checksum", null_checksum, {"table CKSUM, row 1: CheckSum is empty"}},
    {"too many ads", too_many, {"table ADS has 31768 rows, more than the 31767 ads the checksum allows"}},
    {"several at once", Tables({Table("CKSUM", kCksumColumns), Table("ADS", Cols({{"AdURL", "text"}}))}),
     {"table ROOMS is missing", "table ADS has no column TimeInterval", "table CKSUM has no rows",
      "table ADS has no rows"}},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case writes over the database of the one before, which create replaces as a whole.
    const std::string mdb = Create("db", c.description.dump());
    const ProcessResult run = Db({"check", mdb});
    // An empty list means that check must accept the file; the OK line is not compared here.
    if (c.problems.empty()) {
      EXPECT_EQ(run.exit_code, 0) << run.out;
      continue;
    }
    EXPECT_EQ(run.exit_code, 1);
    // The full list is compared, so its order is part of the rule. When several things are wrong
    // at once, a missing table comes first, then a missing column, then the tables without rows.
    EXPECT_EQ(Lines(run.out), c.problems);
    // The problems are the command's result and go to standard output, so standard error has to
    // stay empty.
    EXPECT_EQ(run.err, "");
  }
}

// ---- accept, reset --------------------------------------------------------------------------

class ToolAccept : public ToolTest {};

// Offsets and values of the bytes in which two files differ (`cmp -l`).
std::vector<std::pair<size_t, int>> Differences(const std::string& a, const std::string& b) {
  // Only the length that both have is compared, so extra bytes at the end of one file are not
  // reported. Compare the sizes first, as the test below does.
  std::vector<std::pair<size_t, int>> out;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    // Through unsigned char the value is 0 to 255; a plain char may be signed and would turn 0xFF
    // into -1.
    if (a[i] != b[i]) out.emplace_back(i, static_cast<unsigned char>(b[i]));
  }
  return out;
}

TEST_F(ToolAccept, ChangesOneByteAndResetRestoresIt) {
  json d = Tessaly();
  d["rooms"] = json::array();
  // The 2000 rooms must come through accept and reset untouched.
  for (int i = 0; i < 2000; ++i) d["rooms"].push_back(J(R"({"name": "room", "url": "u"})"));
  const std::string mdb = Create("db", d.dump());
  const std::string before = ReadText(mdb);

  ASSERT_EQ(Db({"accept", mdb}).exit_code, 0);
  const std::string accepted = ReadText(mdb);
  ASSERT_EQ(accepted.size(), before.size());
  // A single byte may differ, so accept has to set the flag in place and leave everything else in
  // the file alone.
  EXPECT_EQ(Differences(before, accepted).size(), 1u);
  // The quotes on both sides tie true to its place between the checksum and the agreement, so the
  // header line can't match.
  EXPECT_NE(Db({"dump", mdb, "CKSUM"}).out.find("\",true,\""), std::string::npos);
  EXPECT_EQ(json::parse(Db({"export", mdb}).out)["accepted"], true);
  EXPECT_EQ(Db({"check", mdb}).exit_code, 0);

  // A second accept must change nothing, which shows that the flag is set and not toggled. Reset
  // then has to bring back the very first bytes, as the description starts with "accepted" false.
  ASSERT_EQ(Db({"accept", mdb}).exit_code, 0);
  EXPECT_EQ(ReadText(mdb), accepted);
  ASSERT_EQ(Db({"reset", mdb}).exit_code, 0);
  EXPECT_EQ(ReadText(mdb), before);
}

TEST_F(ToolAccept, FailsWithoutAFirstRowOrAFlag) {
  // clang-format off
  const struct { const char* name; json description; const char* message; } kCases[] = {
    {"no CKSUM",     Tables({Table("ADS", kAdsColumns)}),                                  "CKSUM"},
    {"no row",       Tables({Table("CKSUM", kCksumColumns)}),                              "no rows"},
    {"no ReadUser",  Tables({Table("CKSUM", Cols({{"CheckSum", "text"}}), R"([["1"]])")}), "ReadUser"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string mdb = Create("db", c.description.dump());
    const std::string before = ReadText(mdb);
    // Both commands need the same row and column, so reset must fail just as accept does, even on
    // a file that was not accepted.
    for (const char* command : {"accept", "reset"}) {
      const ProcessResult run = Db({command, mdb});
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_NE(run.err.find(mdb), std::string::npos) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Compared after both commands, so neither may write anything before it has found the flag.
    EXPECT_EQ(ReadText(mdb), before);
  }
}

// ---- checksum, command line -----------------------------------------------------------------

TEST(ToolChecksum, PrintsTheStoredTextOrRefuses) {
  // clang-format off
  const struct { const char* arg; int exit_code; std::string out; } kCases[] = {
    {"0",                    0, Checksum(0) + "\n"},
    {"3",                    0, Checksum(3) + "\n"},
    {"31767",                0, Checksum(31767) + "\n"},
    {"31768",                1, ""},
    {"-1",                   1, ""},
    {"99999999999999999999", 1, ""},
    {"abc",                  2, ""},
    {"1.5",                  2, ""},
    {"",                     2, ""},
  };
  // clang-format on
  for (const auto& c : kCases) {
    // Exit code 1 is for a whole number outside 0 to 31767, even one too big for 64 bits, and 2 is
    // for text that is no whole number. "-1" gives 1, so it is read as a number and not as an
    // unknown option.
    SCOPED_TRACE(c.arg);
    const ProcessResult run = Db({"checksum", c.arg});
    EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
    // On a refusal nothing may reach standard output, so a script can't take an error for a
    // checksum.
    EXPECT_EQ(run.out, c.out);
    if (c.exit_code != 0) {
      EXPECT_TRUE(run.err.starts_with("quorvane-db")) << run.err;
    }
  }
  // The cases above take their expected text from the function, so its form is checked here by
  // itself: decimals after a leading 0, or one digit, decimals and a negative exponent, with an
  // optional minus sign in front.
  EXPECT_TRUE(std::regex_match(Checksum(3), std::regex(R"(-?0\.\d+|-?\d\.\d+E-\d+)")))
      << Checksum(3);
}

TEST(ToolCommandLine, UsageErrorsExitTwoAndHelpExitsZero) {
  // clang-format off
  const std::vector<std::vector<std::string>> kUsageErrors = {
    {}, {"frobnicate"}, {"--bogus"}, {"dump", "x.mdb"}, {"create", "a.json"},
    {"check", "a.mdb", "b.mdb"}, {"check", "--bogus", "a.mdb"}, {"checksum"}, {"tables"},
  };
  // clang-format on
  for (const auto& args : kUsageErrors) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const ProcessResult run = Db(args);
    // The files named here are not made by the test, yet the code is 2 and not 1: the arguments
    // have to be checked before a file is opened.
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("quorvane-db")) << run.err;
    EXPECT_NE(run.err.find("--help"), std::string::npos) << run.err;
  }
  // After "--" a name that starts with "-" is a file, not an option.
  const ProcessResult dashed = Db({"check", "--", "-no-such.mdb"});
  // The code is 1 instead of 2 because the name got past the options and failed only as a file
  // that can't be read.
  EXPECT_EQ(dashed.exit_code, 1) << dashed.err;
  EXPECT_NE(dashed.err.find("-no-such.mdb"), std::string::npos) << dashed.err;

  const ProcessResult help = Db({"--help"});
  EXPECT_EQ(help.exit_code, 0);
  for (const char* command :
       {"create", "export", "check", "tables", "dump", "checksum", "accept", "reset"}) {
    SCOPED_TRACE(command);
    // The space after the name matters: without it "check" would also be found in "checksum".
    EXPECT_NE(help.out.find(std::string("  ") + command + " "), std::string::npos);
    // Help comes before the count of arguments: without --help a command with no file would be a
    // usage error with code 2.
    const ProcessResult run = Db({command, "--help"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_TRUE(run.out.starts_with(std::string("Usage: quorvane-db ") + command + " ")) << run.out;
  }
}

// ---- the sample database --------------------------------------------------------------------

class ToolSample : public ToolTest {};

TEST_F(ToolSample, SampleDescriptionMakesADatabaseTheProgramRunsOn) {
  const std::string demo = std::string(QUORVANE_SOURCE_DIR) + "/data/demo";
  std::string text = ReadText(std::string(QUORVANE_SOURCE_DIR) + "/data/sample-database.json");
  // Stops here because an empty text would only fail later, in create and in the parse, with a
  // less clear message.
  ASSERT_FALSE(text.empty());
  // Replaces the 6 characters of the marker and searches from the start each time, so the loop
  // ends only if the path put in does not hold the marker itself.
  for (size_t at; (at = text.find("@DEMO@")) != std::string::npos;) text.replace(at, 6, demo);
  const std::string mdb = Create("sample", text);
  const ProcessResult check = Db({"check", mdb});
  EXPECT_EQ(check.exit_code, 0) << check.out;
  // Every page the sample points at ships with the project.
  const json sample = json::parse(text);
  // The addresses come from the text after the replacement, so they hold real paths and can be
  // looked up on disk.
  std::vector<std::string> urls;
  for (const json& ad : sample["ads"]) urls.push_back(ad["url"]);
  for (const json& room : sample["rooms"]) urls.push_back(room["url"]);
  for (const std::string& url : urls) {
    ASSERT_TRUE(url.starts_with("file://")) << url;
    EXPECT_TRUE(FileExists(url.substr(7))) << url;
  }
}

}  // namespace
}  // namespace quorvane::db::testing
