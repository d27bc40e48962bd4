// Files we create must read back exactly as written: through our own reader, the jet-oracle
// (mdb-reader) and mdbtools. Each case is one column type with edge values, and what every
// reader shows for them.
#include "core/data/jet/builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "core/data/jet/jet.h"
#include "layout_check.h"
#include "test_support.h"

namespace quorvane::jet {
namespace {

using testing::TempDir;

// Builds files from TableSpecs and compares what our reader, the jet-oracle and mdbtools show with
// texts written out by hand. The type tests share one file, built once for the suite with a table
// T_<name> for each TypeCase; each test calls TypeCases() again for its expectations, so the list
// must come out the same on each call. The shape tests build their own files for sizes and layouts
// that the type tables do not reach. Checks with our own reader come before the external ones, so
// they have already run when a reader turns out to be missing.
constexpr double kDate = 45000.5;  // 2023-03-15 12:00, fixed so files are reproducible

// Writes to the real file system, because the oracle and mdbtools are separate processes that open
// the file by its path.
Status Build(const std::string& path, const std::vector<TableSpec>& tables) {
  BuildOptions options;
  options.creation_date = kDate;
  return BuildDatabase(path, tables, options, Env::Default());
}

std::string Repeat(std::string_view s, size_t n) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += s;
  return out;
}

// The final newline does not give an extra empty line: "a\nb\n" is two lines, and empty output is
// none.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One column type: the values stored, what ReadTable gives back (same as stored unless set),
// and the value as the oracle and mdb-json print it ("" = mdb-json leaves the key out: Null).
struct Cell {
  Value stored;
  std::string oracle;
  std::string mdb_json;
  // Set where the column changes the value or its type: 7.0 stored in a byte column comes back as
  // the integer 7.
  std::optional<Value> read_back = std::nullopt;
};
// The name becomes part of the table name. The oracle's type word is kept apart from it because
// they can differ: the case "single" is shown as "float".
struct TypeCase {
  const char* name;
  ColumnSpec column;
  const char* oracle_type;
  std::vector<Cell> cells;
};

const std::string kLongMemo = Repeat("0123456789", 10000);     // 100 000 chars, a chain
const std::string kPageMemo = Repeat("x", 4076);               // one LVAL row exactly
// Eight characters repeated 700 times. At two bytes each they cannot be compressed to one byte or
// fit on a 4096-byte page, so this is the chained case for uncompressed text.
const std::string kCjkMemo = Repeat("日本語のテキスト", 700);  // 5 600 chars, 11 200 bytes
const std::string kInline64 = Repeat("a", 64);                 // compressed: 66 bytes

// The position of a cell is its row number and its K value, so inserting a cell shifts the rows
// after it; the CSV texts in MdbToolsReadWhatWasWritten must then be changed too.
std::vector<TypeCase> TypeCases() {
  // A null boolean reads back as false, since that column type has no state for null. In the other
  // types a null stays null, and mdb-json leaves its key out.
  const Value null = Null{};
  // Some values are derived. A float column keeps 0.1 as the nearest float, which prints as
  // 0.10000000149011612 when widened to double. Currency counts ten-thousandths, so the integer 3
  // is read back as Currency{30000}. A date is days since 1899-12-30 plus a fraction of a day: in
  // 45351.5732638889 the fraction is 49530 seconds, or 13:45:30.
  return {
      {"boolean",
       {"V", ColumnType::kBoolean},
       "boolean",
       {{true, "true", "1"}, {false, "false", "0"}, {null, "false", "0", false}}},
      {"byte",
       {"V", ColumnType::kByte},
       "byte",
       {{int64_t{0}, "0", "0"},
        {int64_t{255}, "255", "255"},
        {null, "null", ""},
        {7.0, "7", "7", int64_t{7}}}},
      {"integer",
       {"V", ColumnType::kInteger},
       "integer",
       {{int64_t{-32768}, "-32768", "-32768"},
        {int64_t{32767}, "32767", "32767"},
        {null, "null", ""}}},
      {"long",
       {"V", ColumnType::kLong},
       "long",
       {{int64_t{-2147483648LL}, "-2147483648", "-2147483648"},
        {int64_t{2147483647}, "2147483647", "2147483647"},
        {null, "null", ""}}},
      {"single",
       {"V", ColumnType::kFloat},
       "float",
       {{0.1, "0.10000000149011612", "0.1", double{0.1f}},
        {-2.5, "-2.5", "-2.5"},
        {int64_t{16777216}, "16777216", "16777216", 16777216.0},
        {null, "null", ""}}},
      {"double",
       {"V", ColumnType::kDouble},
       "double",
       {{444.555, "444.555", "444.555"},
        {-1e300, "-1e+300", "-1e+300"},
        {5e-324, "5e-324", "4.940656458412465e-324"},
        {1e21, "1e+21", "1e+21"},
        {int64_t{1} << 53, "9007199254740992", "9007199254740992", 9007199254740992.0},
        {null, "null", ""}}},
      {"currency",
       {"V", ColumnType::kCurrency},
       "currency",
       {{Currency{-123456}, "\"-12.3456\"", "-12.3456"},
        {Currency{std::numeric_limits<int64_t>::min()}, "\"-922337203685477.5808\"",
         "-922337203685477.5808"},
        {int64_t{3}, "\"3.0000\"", "3.0000", Currency{30000}},
        {null, "null", ""}}},
      {"datetime",
       {"V", ColumnType::kDateTime},
       "datetime",
       {{DateTime{0}, "\"1899-12-30T00:00:00.000\"", "\"12/30/99 00:00:00\""},
        {DateTime{45351.5732638889}, "\"2024-02-29T13:45:30.000\"", "\"02/29/24 13:45:30\""},
        {null, "null", ""}}},
      {"text",
       {"V", ColumnType::kText, 10},
       "text",
       {{std::string(""), "\"\"", ""},  // mdbtools shows an empty text as absent
        {std::string("abc"), "\"abc\"", "\"abc\""},
        {std::string("ab"), "\"ab\"", "\"ab\""},
        {std::string("äöüß¥ÿ"), "\"äöüß¥ÿ\"", "\"äöüß¥ÿ\""},
        {std::string("€uro"), "\"€uro\"", "\"€uro\""},
        {std::string("日本語"), "\"日本語\"", "\"日本語\""},
        // mdbtools reads UCS-2, not UTF-16: a surrogate pair comes out as "??".
        {std::string("😀x"), "\"😀x\"", "\"??x\""},
        {std::string("0123456789"), "\"0123456789\"", "\"0123456789\""},
        {std::string("q\"\\\t"), "\"q\\\"\\\\\\t\"", "\"q\\\"\\\\\\u0009\""},
        {std::string("\xEF\xBB\xBF"
                     "ab"),
         "\"\xEF\xBB\xBF"
         "ab\"",
         "\"\xEF\xBB\xBF"
         "ab\""},
        {null, "null", ""}}},
      {"memo",
       {"V", ColumnType::kMemo},
       "memo",
       {{std::string(""), "\"\"", ""},
        {std::string("line\r\nbreak"), "\"line\\r\\nbreak\"", "\"line\\u000d\\u000abreak\""},
        {kInline64, "\"" + kInline64 + "\"", "\"" + kInline64 + "\""},
        {kPageMemo, "\"" + kPageMemo + "\"", "\"" + kPageMemo + "\""},
        {kPageMemo + "y", "\"" + kPageMemo + "y\"", "\"" + kPageMemo + "y\""},
        {kLongMemo, "\"" + kLongMemo + "\"", "\"" + kLongMemo + "\""},
        {kCjkMemo, "\"" + kCjkMemo + "\"", "\"" + kCjkMemo + "\""},
        {null, "null", ""}}},
  };
}

TableSpec CaseTable(const TypeCase& c) {
  TableSpec t{std::string("T_") + c.name, {{"K", ColumnType::kLong}, c.column}, {}};
  // K holds the row number, so a lost or misplaced row shows up as well as a wrong value.
  for (size_t r = 0; r < c.cells.size(); ++r) {
    t.rows.push_back({int64_t(r), c.cells[r].stored});
  }
  return t;
}

// Building once keeps the three readers on the same bytes. The tests only read the file; one that
// changed it would disturb the others.
class TypeRoundTrip : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    path_ = dir_->File("types.mdb");
    std::vector<TableSpec> tables;
    for (const auto& c : TypeCases()) tables.push_back(CaseTable(c));
    Status s = Build(path_, tables);
    ASSERT_OK(s);
  }
  // The folder is held by pointer so that it lives until the last test of the suite has ended and
  // goes away here, not at program exit.
  static void TearDownTestSuite() { delete dir_; }
  static TempDir* dir_;
  static std::string path_;
};
TempDir* TypeRoundTrip::dir_ = nullptr;
std::string TypeRoundTrip::path_;

TEST_F(TypeRoundTrip, OurReaderReadsWhatWasWritten) {
  for (const auto& c : TypeCases()) {
    SCOPED_TRACE(c.name);
    Table table;
    Status s = ReadTable(path_, std::string("T_") + c.name, &table);
    ASSERT_OK(s);
    ASSERT_EQ(table.row_count(), c.cells.size());
    ASSERT_EQ(table.columns.size(), 2u);
    // The enumerators of ColumnType have the same numbers as the type byte stored in the file, so
    // a cast is enough to compare them.
    EXPECT_EQ(table.columns[1].type, static_cast<uint8_t>(c.column.type));
    for (size_t r = 0; r < c.cells.size(); ++r) {
      SCOPED_TRACE(r);
      EXPECT_EQ(table.at(r, 0), Value(int64_t(r)));
      // Falls back to the stored value when the cell names no other result.
      const Value& want = c.cells[r].read_back ? *c.cells[r].read_back : c.cells[r].stored;
      EXPECT_TRUE(table.at(r, 1) == want);
    }
  }
}

TEST_F(TypeRoundTrip, OracleReadsWhatWasWritten) {
  const std::string oracle = testing::OraclePath();
  REQUIRE_READER(!oracle.empty(), "the jet-oracle (node and jet-oracle.mjs)");
  std::string want_list;
  for (const auto& c : TypeCases()) want_list += std::string("T_") + c.name + "\n";
  auto list = testing::RunProcess({"node", oracle, path_});
  EXPECT_EQ(list.exit_code, 0) << list.err;
  // The list must hold exactly the tables we described, in the order given to Build; a catalog
  // table showing up would fail here too.
  EXPECT_EQ(list.out, want_list);
  for (const auto& c : TypeCases()) {
    SCOPED_TRACE(c.name);
    auto dump = testing::RunProcess({"node", oracle, path_, std::string("T_") + c.name});
    ASSERT_EQ(dump.exit_code, 0) << dump.err;
    // The dump starts with one line of column names and types, followed by one JSON array per row.
    std::vector<std::string> want = {std::string("[[\"K\",\"long\"],[\"V\",\"") + c.oracle_type +
                                     "\"]]"};
    for (size_t r = 0; r < c.cells.size(); ++r) {
      want.push_back("[" + std::to_string(r) + "," + c.cells[r].oracle + "]");
    }
    EXPECT_EQ(Lines(dump.out), want);
  }
}

TEST_F(TypeRoundTrip, MdbToolsReadWhatWasWritten) {
  REQUIRE_READER(testing::HaveMdbTools(), "mdbtools (mdb-tables, mdb-json, mdb-export)");
  auto tables = testing::RunProcess({"mdb-tables", "-1", path_});
  EXPECT_EQ(tables.exit_code, 0) << tables.err;
  std::string want_list;
  for (const auto& c : TypeCases()) want_list += std::string("T_") + c.name + "\n";
  EXPECT_EQ(tables.out, want_list);
  for (const auto& c : TypeCases()) {
    SCOPED_TRACE(c.name);
    auto json = testing::RunProcess({"mdb-json", path_, std::string("T_") + c.name});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    std::vector<std::string> want;
    for (size_t r = 0; r < c.cells.size(); ++r) {
      std::string line = "{\"K\":" + std::to_string(r);
      // An empty expectation means that the key is missing: the null in row 2 of T_integer gives
      // {"K":2}.
      if (!c.cells[r].mdb_json.empty()) line += ",\"V\":" + c.cells[r].mdb_json;
      want.push_back(line + "}");
    }
    EXPECT_EQ(Lines(json.out), want);
    auto csv = testing::RunProcess({"mdb-export", path_, std::string("T_") + c.name});
    // Only the exit code is checked for each type; the CSV text is compared below for four of
    // them.
    EXPECT_EQ(csv.exit_code, 0) << csv.err;
  }
  // mdb-export, for the types whose CSV form is plain.
  const struct {
    const char* table;
    const char* csv;
  } exports[] = {
      {"T_integer", "K,V\n0,-32768\n1,32767\n2,\n"},
      {"T_boolean", "K,V\n0,1\n1,0\n2,0\n"},
      {"T_currency", "K,V\n0,-12.3456\n1,-922337203685477.5808\n2,3.0000\n3,\n"},
      {"T_datetime", "K,V\n0,\"12/30/99 00:00:00\"\n1,\"02/29/24 13:45:30\"\n2,\n"},
  };
  // In these texts a null is an empty field, except in T_boolean, where row 2 prints 0 just like
  // the stored false.
  for (const auto& e : exports) {
    SCOPED_TRACE(e.table);
    EXPECT_EQ(testing::RunProcess({"mdb-export", path_, e.table}).out, e.csv);
  }
}

// Looks at the pages themselves, since a file can read back correctly and still have wrong
// bookkeeping.
TEST_F(TypeRoundTrip, PageBookkeepingIsConsistent) { testing::ExpectConsistentLayout(path_); }

// ---- Shapes: no rows, many rows, many tables, wide tables ----------------------------------

TableSpec EveryType(std::string name) {
  return {std::move(name),
          {{"B", ColumnType::kBoolean},
           {"Y", ColumnType::kByte},
           {"I", ColumnType::kInteger},
           {"L", ColumnType::kLong},
           {"F", ColumnType::kFloat},
           {"D", ColumnType::kDouble},
           {"C", ColumnType::kCurrency},
           {"T", ColumnType::kDateTime},
           {"S", ColumnType::kText, 255},
           {"M", ColumnType::kMemo}},
          {}};
}

TEST(BuilderShapes, TablesWithoutRows) {
  TempDir dir;
  const std::string path = dir.File("empty.mdb");
  ASSERT_OK(Build(path, {EveryType("E1"), EveryType("E2")}));
  testing::ExpectConsistentLayout(path);
  Table table;
  // Asks for "e2" where the table is "E2": names are found without regard to case.
  ASSERT_OK(ReadTable(path, "e2", &table));
  EXPECT_EQ(table.row_count(), 0u);
  EXPECT_EQ(table.columns.size(), 10u);
  const std::string oracle = testing::OraclePath();
  REQUIRE_READER(!oracle.empty(), "the jet-oracle");
  auto dump = testing::RunProcess({"node", oracle, path, "E1"});
  EXPECT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_EQ(dump.out,
            "[[\"B\",\"boolean\"],[\"Y\",\"byte\"],[\"I\",\"integer\"],[\"L\",\"long\"],"
            "[\"F\",\"float\"],[\"D\",\"double\"],[\"C\",\"currency\"],[\"T\",\"datetime\"],"
            "[\"S\",\"text\"],[\"M\",\"memo\"]]\n");
  REQUIRE_READER(testing::HaveMdbTools(), "mdbtools");
  auto json = testing::RunProcess({"mdb-json", path, "E1"});
  EXPECT_EQ(json.exit_code, 0) << json.err;
  // Without rows mdb-json prints nothing, whereas the oracle still prints its header line.
  EXPECT_EQ(json.out, "");
}

// 100 000 rows need far more than the 512 pages an inline usage map covers.
TEST(BuilderShapes, HundredThousandRows) {
  TempDir dir;
  const std::string path = dir.File("big.mdb");
  constexpr size_t kRows = 100000;
  TableSpec rooms{"ROOMS",
                  {{"RoomName", ColumnType::kText, 50},
                   {"RoomURL", ColumnType::kText, 255},
                   {"Seats", ColumnType::kLong},
                   {"Open", ColumnType::kBoolean}},
                  {}};
  // Computes a row from its number, so the expected values can be made again for the rows checked
  // below.
  auto row_of = [](size_t r) {
    return std::vector<Value>{"Room " + std::to_string(r),
                              "http://chat.example/room/" + std::to_string(r), int64_t(r % 97),
                              r % 3 == 0};
  };
  for (size_t r = 0; r < kRows; ++r) rooms.rows.push_back(row_of(r));
  ASSERT_OK(Build(path, {EveryType("Small"), rooms}));
  // Makes sure that the case is really reached: 600 pages of 4096 bytes are 2,457,600 bytes,
  // beyond the 512 pages of an inline map.
  EXPECT_GT(testing::ReadBytes(path).size(), 600 * 4096u);
  testing::ExpectConsistentLayout(path);
  Table table;
  Status s = ReadTable(path, "ROOMS", &table);
  ASSERT_OK(s);
  ASSERT_EQ(table.row_count(), kRows);
  // The first row, one in the middle and the last. Comparing the row count and these three would
  // reveal rows dropped or shifted along the chain of data pages.
  for (size_t r : {size_t{0}, size_t{54321}, kRows - 1}) {
    for (size_t c = 0; c < 4; ++c) EXPECT_TRUE(table.at(r, c) == row_of(r)[c]) << r << "," << c;
  }
  const std::string oracle = testing::OraclePath();
  REQUIRE_READER(!oracle.empty(), "the jet-oracle");
  auto dump = testing::RunProcess({"node", oracle, path, "ROOMS"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  const auto lines = Lines(dump.out);
  // One line more than the rows, for the header; mdb-json below has no such line.
  ASSERT_EQ(lines.size(), kRows + 1);
  EXPECT_EQ(lines[1], "[\"Room 0\",\"http://chat.example/room/0\",0,true]");
  // 99999 is 97 * 1030 + 89, hence 89 seats, and it is divisible by 3, hence open.
  EXPECT_EQ(lines.back(), "[\"Room 99999\",\"http://chat.example/room/99999\",89,true]");
  REQUIRE_READER(testing::HaveMdbTools(), "mdbtools");
  auto json = testing::RunProcess({"mdb-json", path, "ROOMS"});
  ASSERT_EQ(json.exit_code, 0) << json.err;
  const auto json_lines = Lines(json.out);
  ASSERT_EQ(json_lines.size(), kRows);
  // 54321 is 97 * 560 + 1, hence 1 seat, and it is divisible by 3. mdb-json prints the boolean as
  // 1.
  EXPECT_EQ(json_lines[54321],
            "{\"RoomName\":\"Room 54321\",\"RoomURL\":\"http://chat.example/room/54321\","
            "\"Seats\":1,\"Open\":1}");
}

// 60 tables put the usage maps on several pages; 255 columns with 64-character names make a
// table definition of several pages.
TEST(BuilderShapes, ManyTablesAndWideTables) {
  TempDir dir;
  const std::string path = dir.File("many.mdb");
  std::vector<TableSpec> tables;
  std::string want_list;
  for (int t = 0; t < 60; ++t) {
    tables.push_back(EveryType("Table " + std::to_string(t)));
    // The values follow the column order of EveryType.
    tables.back().rows.push_back({true, int64_t{1}, int64_t{2}, int64_t{3}, 4.5, 5.5,
                                  Currency{60000}, DateTime{7}, std::string("eight"),
                                  std::string("nine")});
    want_list += "Table " + std::to_string(t) + "\n";
  }
  TableSpec wide{"Wide", {}, {}};
  std::vector<Value> row;
  std::string header = "[";
  for (int c = 0; c < 255; ++c) {
    std::string name = "Column " + std::to_string(c) + " ";
    // Pads to 64 characters: "Column 0 " has 9 and gets 55 more. The number near the front keeps
    // the names distinct. The longest start has 11 characters, so the subtraction cannot go below
    // zero.
    name += std::string(64 - name.size(), 'x');
    wide.columns.push_back({name, c % 2 ? ColumnType::kBoolean : ColumnType::kByte});
    if (c % 2) {
      // Only odd columns come here, so the values alternate: true for column 1, false for 3, true
      // for 5.
      row.emplace_back(c % 4 == 1);
    } else {
      row.emplace_back(int64_t{c % 256});
    }
    header += (c ? ",[\"" : "[\"") + name + (c % 2 ? "\",\"boolean\"]" : "\",\"byte\"]");
  }
  wide.rows = {row, row};
  tables.push_back(wide);
  want_list += "Wide\n";
  ASSERT_OK(Build(path, tables));
  testing::ExpectConsistentLayout(path);
  Table table;
  Status s = ReadTable(path, "Wide", &table);
  ASSERT_OK(s);
  ASSERT_EQ(table.row_count(), 2u);
  // Row 1 is the second of the two equal rows, so it is found only if the end of the first was
  // computed correctly; the oracle's dump below covers both.
  for (size_t c = 0; c < 255; ++c) EXPECT_TRUE(table.at(1, c) == row[c]) << c;
  const std::string oracle = testing::OraclePath();
  REQUIRE_READER(!oracle.empty(), "the jet-oracle");
  EXPECT_EQ(testing::RunProcess({"node", oracle, path}).out, want_list);
  auto dump = testing::RunProcess({"node", oracle, path, "Wide"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  std::string values = "[";
  for (size_t c = 0; c < 255; ++c) {
    if (c) values += ",";
    // Odd columns hold a bool and even ones an int64_t, as filled above; std::get throws if the
    // two loops disagree.
    values += c % 2 ? (std::get<bool>(row[c]) ? "true" : "false")
                    : std::to_string(std::get<int64_t>(row[c]));
  }
  EXPECT_EQ(Lines(dump.out), (std::vector<std::string>{header + "]", values + "]", values + "]"}));
  auto last = testing::RunProcess({"node", oracle, path, "Table 59"});
  EXPECT_EQ(Lines(last.out).at(1),
            "[true,1,2,3,4.5,5.5,\"6.0000\",\"1900-01-06T00:00:00.000\",\"eight\",\"nine\"]");
  REQUIRE_READER(testing::HaveMdbTools(), "mdbtools");
  auto listed = testing::RunProcess({"mdb-tables", "-1", path});
  EXPECT_EQ(listed.out, want_list);
}

TEST(BuilderShapes, SameDescriptionAndDateGiveTheSameBytes) {
  std::vector<uint8_t> a, b;
  BuildOptions options;
  // The date goes into the file, so it has to be fixed for the two images to be equal. Any other
  // byte that varied between runs of the builder, such as unset padding, would fail the
  // comparison.
  options.creation_date = kDate;
  const std::vector<TableSpec> tables = {EveryType("T")};
  ASSERT_OK(BuildDatabaseImage(tables, options, &a));
  ASSERT_OK(BuildDatabaseImage(tables, options, &b));
  EXPECT_EQ(a, b);
}

// CreateDatabase stamps the current time; the header must still show no password.
TEST(BuilderShapes, CreateDatabaseStampsNowWithoutPassword) {
  TempDir dir;
  const std::string path = dir.File("now.mdb");
  // No date is passed here, so the bytes differ from run to run and only the table names can be
  // compared.
  ASSERT_OK(CreateDatabase(path, std::vector<TableSpec>{EveryType("T")}));
  std::vector<std::string> names;
  Status s = ListUserTables(path, &names);
  ASSERT_OK(s);
  EXPECT_EQ(names, std::vector<std::string>{"T"});
  const std::string oracle = testing::OraclePath();
  REQUIRE_READER(!oracle.empty(), "the jet-oracle");
  auto list = testing::RunProcess({"node", oracle, path});
  EXPECT_EQ(list.exit_code, 0) << list.err;  // exit 2 would mean "password-protected"
  EXPECT_EQ(list.out, "T\n");
}

}  // namespace
}  // namespace quorvane::jet
