// Descriptions that Jet cannot store are refused before anything is written, with the table,
// column and row named.
#include <gtest/gtest.h>

#include <functional>

#include "core/data/jet/builder.h"
#include "core/data/jet/jet.h"
#include "test_support.h"

namespace quorvane::jet {
namespace {

// One table that can be stored as it stands, so a refusal comes from what a case changes in it.
// The cases reach columns by position, 0 for Name up to 9 for Note, and several rely on details
// here: Name holds 5 characters and the one row has the key values "Ann" and 30. A change of
// order, size or value must be carried over to them.
TableSpec Base() {
  return {"People",
          {{"Name", ColumnType::kText, 5},
           {"Age", ColumnType::kByte},
           {"Year", ColumnType::kInteger},
           {"Count", ColumnType::kLong},
           {"Score", ColumnType::kFloat},
           {"Ratio", ColumnType::kDouble},
           {"Pay", ColumnType::kCurrency},
           {"Born", ColumnType::kDateTime},
           {"Ok", ColumnType::kBoolean},
           {"Note", ColumnType::kMemo}},
          {{std::string("Ann"), int64_t{30}, int64_t{1990}, int64_t{1}, 1.5, 2.5, Currency{1},
            DateTime{1}, true, std::string("n")}}};
}

// One fault and the error it must bring. `spoil` changes a fresh vector holding only the Base()
// table, and may add tables to it.
struct BadCase {
  const char* what;
  std::function<void(std::vector<TableSpec>&)> spoil;
  const char* message;  // a part of the error message
};

// Appends a copy of row 1 and changes one cell of the copy, so row 1 stays good and the error has
// to name row 2. It serves for one cell a case: a second call would append a third row but write
// into row 2 again. `column` counts from 0, the rows in messages from 1.
void SetCell(std::vector<TableSpec>& t, size_t column, Value v) {
  t[0].rows.push_back(t[0].rows[0]);
  t[0].rows[1][column] = std::move(v);
}

// Each case starts from a good table and puts in one fault, so the message shows which check
// refused it. Where a limit is tested, the value is mostly the first one past it;
// AcceptsTheBoundaries holds the other side.
TEST(BuilderValidation, RefusesWhatJetCannotStore) {
  const std::vector<BadCase> cases = {
      {"empty table name", [](auto& t) { t[0].name = ""; }, "table name '' is empty"},
      {"table name with a dot", [](auto& t) { t[0].name = "a.b"; }, "contains '.'"},
      {"table name with brackets", [](auto& t) { t[0].name = "a[b]"; }, "contains '['"},
      {"table name with !", [](auto& t) { t[0].name = "a!"; }, "contains '!'"},
      {"table name with `", [](auto& t) { t[0].name = "a`"; }, "contains '`'"},
      {"leading space", [](auto& t) { t[0].name = " a"; }, "starts with a space"},
      {"control character", [](auto& t) { t[0].name = "a\tb"; }, "control character"},
      {"65 characters", [](auto& t) { t[0].name = std::string(65, 'n'); }, "at most 64"},
      {"invalid UTF-8 name", [](auto& t) { t[0].name = "\xC3"; }, "not valid UTF-8"},
      {"catalog's name", [](auto& t) { t[0].name = "msysobjects"; }, "belongs to a system table"},
      {"a system table's name", [](auto& t) { t[0].name = "MSYSACES"; },
       "belongs to a system table"},
      {"duplicate table",
       [](auto& t) {
         t.push_back(t[0]);
         // Differs from 'People' only in case, which is enough to clash.
         t[1].name = "PEOPLE";
       },
       "table 'PEOPLE': a table named 'People' comes before it"},
      {"duplicate column", [](auto& t) { t[0].columns[1].name = "nAME"; },
       "table 'People', column 'nAME': a column named 'Name' comes before it"},
      {"column name with a dot", [](auto& t) { t[0].columns[0].name = "x.y"; },
       "table 'People': column name 'x.y' contains '.'"},
      {"no columns",
       [](auto& t) {
         t[0].columns.clear();
         // The rows go too, since ten values for no columns would be a second fault that could be
         // reported instead.
         t[0].rows.clear();
       },
       "has no columns"},
      {"256 columns",
       [](auto& t) {
         t[0].rows.clear();
         t[0].columns.clear();
         // c0 to c255 make 256 columns, one too many; the rows were cleared so that their length
         // plays no part.
         for (int i = 0; i < 256; ++i) t[0].columns.push_back({"c" + std::to_string(i)});
       },
       "has 256 columns; Jet allows at most 255"},
      {"text size 0", [](auto& t) { t[0].columns[0].size = 0; }, "text size must be 1..255"},
      {"text size 256", [](auto& t) { t[0].columns[0].size = 256; }, "text size must be 1..255"},
      {"unsupported type", [](auto& t) { t[0].columns[0].type = ColumnType::kNumeric; },
       "column 'Name': column type 16 cannot be created"},
      {"row too short", [](auto& t) { t[0].rows[0].pop_back(); },
       "table 'People', row 1 has 9 values for 10 columns"},
      {"text too long", [](auto& t) { SetCell(t, 0, std::string("abcdef")); },
       "table 'People', row 2, column 'Name': the text has 6 characters"},
      {"surrogate pair counts twice", [](auto& t) { SetCell(t, 0, std::string("abcd😀")); },
       "the text has 6 characters"},
      {"invalid UTF-8 value", [](auto& t) { SetCell(t, 9, std::string("\xED\xA0\x80")); },
       "column 'Note': the text is not valid UTF-8"},
      {"byte -1", [](auto& t) { SetCell(t, 1, int64_t{-1}); },
       "column 'Age': the value -1 is outside the byte range 0..255"},
      {"byte 256", [](auto& t) { SetCell(t, 1, int64_t{256}); }, "outside the byte range"},
      {"integer 32768", [](auto& t) { SetCell(t, 2, int64_t{32768}); },
       "outside the integer range -32768..32767"},
      {"long 2^31", [](auto& t) { SetCell(t, 3, int64_t{2147483648LL}); },
       "outside the long range"},
      {"fraction in a long", [](auto& t) { SetCell(t, 3, 1.5); }, "is not a whole number"},
      {"single overflow", [](auto& t) { SetCell(t, 4, 1e39); }, "too large for a single"},
      {"inexact integer in a single", [](auto& t) { SetCell(t, 4, int64_t{16777217}); },
       "has no exact single value"},
      {"inexact integer in a double",
       [](auto& t) { SetCell(t, 5, int64_t{(int64_t{1} << 53) + 1}); },
       "has no exact double value"},
      {"currency overflow", [](auto& t) { SetCell(t, 6, int64_t{1} << 62); },
       "outside the currency range"},
      {"double in currency", [](auto& t) { SetCell(t, 6, 1.25); },
       "a double value cannot be stored in a currency column"},
      {"text in a long", [](auto& t) { SetCell(t, 3, std::string("1")); },
       "a string value cannot be stored in a long column"},
      {"integer in a boolean", [](auto& t) { SetCell(t, 8, int64_t{1}); },
       "an integer value cannot be stored"},
      {"double in a datetime", [](auto& t) { SetCell(t, 7, 1.0); }, "datetime column"},
      {"bytes in a memo", [](auto& t) { SetCell(t, 9, Bytes{1}); }, "memo column"},
      {"U+FEFF then U+0100", [](auto& t) { SetCell(t, 9, std::string("\xEF\xBB\xBF\xC4\x80xyz")); },
       "starts with U+FEFF"},
      {"U+FEFF first and the column full",
       [](auto& t) {
         // U+FEFF and four letters are 5 characters, which the column's size of 5 allows, so only
         // the stored length of 13 bytes can refuse it. The literal is in two parts because a hex
         // escape takes in all hex digits that follow, and a to d are such digits.
         SetCell(t, 0,
                 std::string("\xEF\xBB\xBF"
                             "abcd"));
       },
       "is stored in 13 bytes; the column holds 10"},
      {"table name beyond U+FFFF", [](auto& t) { t[0].name = "\xF0\x9F\x98\x80s"; },
       "the name holds a character beyond U+FFFF, which the catalog's name index cannot hold"},
      {"index without a name",
       [](auto& t) {
         t[0].indexes = {{"", {"Name"}}};
       },
       "index name '' is empty"},
      {"two indexes of one name",
       [](auto& t) {
         // The indexes are on different columns, so only their names clash, and again without
         // regard to case.
         t[0].indexes = {{"ByName", {"Name"}}, {"BYNAME", {"Age"}}};
       },
       "index 'BYNAME': an index named 'ByName' comes before it"},
      {"index without columns",
       [](auto& t) {
         t[0].indexes = {{"I", {}}};
       },
       "index 'I' has 0 columns; an index has 1 to 10"},
      {"index of 11 columns",
       [](auto& t) {
         // The table has just ten columns, so the eleventh entry has to repeat one. The expected
         // message is about the count, which must therefore be checked before repeated columns.
         t[0].indexes = {{"I",
                          {"Name", "Age", "Year", "Count", "Score", "Ratio", "Pay", "Born", "Ok",
                           "Note", "Name"}}};
       },
       "has 11 columns"},
      {"index on a missing column",
       [](auto& t) {
         t[0].indexes = {{"I", {"Nope"}}};
       },
       "index 'I': the table has no column 'Nope'"},
      {"index naming a column twice",
       [](auto& t) {
         // Both spellings find the column Age, so repeats are looked for without regard to case;
         // the message quotes the name as the index gave it.
         t[0].indexes = {{"I", {"Age", "age"}}};
       },
       "index 'I': column 'age' comes twice"},
      {"two primary keys",
       [](auto& t) {
         // The third value marks an index as unique, the fourth as the primary key.
         t[0].indexes = {{"P1", {"Age"}, false, true}, {"P2", {"Year"}, false, true}};
       },
       "index 'P2': the table has a primary key already"},
      {"33 indexes",
       [](auto& t) {
         // Several indexes may share a column, so only their number is wrong here.
         for (int i = 0; i < 33; ++i) t[0].indexes.push_back({"I" + std::to_string(i), {"Age"}});
       },
       "has 33 indexes; Jet allows at most 32"},
      {"duplicate key in a unique index",
       [](auto& t) {
         t[0].rows.push_back(t[0].rows[0]);
         // The lower-case "name" finds the column Name. Both rows hold "Ann", and the message
         // names the two rows by number.
         t[0].indexes = {{"ByName", {"name"}, true}};
       },
       "table 'People', index 'ByName': rows 1 and 2 have the same key, and the index is unique"},
      {"duplicate key in a primary key, other case",
       [](auto& t) {
         SetCell(t, 0, std::string("ANN"));
         // "Ann" and "ANN" give the same key. The unique flag is false, so being the primary key
         // is enough to forbid duplicates.
         t[0].indexes = {{"PrimaryKey", {"Name"}, false, true}};
       },
       "rows 1 and 2 have the same key"},
      {"Null in a primary key",
       [](auto& t) {
         // Only the second key column is Null while Name still holds "Ann": one Null part is
         // enough for a refusal. A merely unique index takes Nulls, as AcceptsTheBoundaries shows.
         SetCell(t, 1, Null{});
         t[0].indexes = {{"PrimaryKey", {"Name", "Age"}, false, true}};
       },
       "index 'PrimaryKey', row 2: column 'Age' of the primary key is Null"},
      {"indexed text beyond U+FFFF",
       [](auto& t) {
         // One character outside the basic plane counts as two, well within the size of 5, so the
         // refusal comes from the index and not from the text's length.
         SetCell(t, 0, std::string("\xF0\x9F\x98\x80"));
         t[0].indexes = {{"ByName", {"Name"}}};
       },
       "index 'ByName', row 2: text for an index key holds a character beyond U+FFFF"},
      {"index key longer than 1800 bytes",
       [](auto& t) {
         std::string accents;
         for (int k = 0; k < 255; ++k) accents += "\xC3\xA9";  // é: a letter and its mark
         IndexSpec wide{"Wide", {}};
         for (int i = 0; i < 8; ++i) {
           // Column, value and index entry are added together, so the row keeps one value for each
           // column. Eight columns of 255 characters make 2040, past 1800 bytes even at one byte a
           // character, while eight columns are within the ten an index may have.
           t[0].columns.push_back({"E" + std::to_string(i)});
           t[0].rows[0].push_back(accents);
           wide.columns.push_back("E" + std::to_string(i));
         }
         t[0].indexes = {wide};
       },
       "index 'Wide', row 1: the key takes"},
      {"row longer than a page",
       [](auto& t) {
         // Nine more text(255) columns of non-Latin-1 text: 9 × 510 bytes of UCS-2.
         std::string euros;
         // The euro sign takes three bytes in UTF-8 but two in UCS-2, hence 510 bytes for 255
         // characters.
         for (int k = 0; k < 255; ++k) euros += "\xE2\x82\xAC";
         for (int i = 0; i < 9; ++i) {
           t[0].columns.push_back({"T" + std::to_string(i)});
           // Each value is within its own column's limit; only their sum, 4590 bytes, is more than
           // a page of 4096 holds.
           t[0].rows[0].push_back(euros);
         }
       },
       "table 'People', row 1 needs"},
  };
  std::vector<uint8_t> image;
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, so that one case's fault does not carry over into the next.
    std::vector<TableSpec> tables = {Base()};
    c.spoil(tables);
    BuildOptions options;
    Status s = BuildDatabaseImage(tables, options, &image);
    EXPECT_TRUE(s.IsInvalidArgument()) << s.message();
    // Looks for a part of the message, so a case states only the words that matter to it.
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
  }
}

// Builds three times: with the extreme names and values, then with the most indexes on the same
// table, then with the most columns. A limit made too strict by one shows up here.
TEST(BuilderValidation, AcceptsTheBoundaries) {
  std::vector<TableSpec> tables = {Base()};
  TableSpec& t = tables[0];
  t.name = std::string(64, 'n');
  t.columns[0].name = "A name with spaces, (brackets) & ünïcödé";
  // Each number is at an edge of what its column takes. A single has 24 bits of precision, so
  // 16777216 (2^24) is exact where the refused 16777217 is not; a double has 53, so 2^53 passes
  // and 2^53 + 1 does not. The text fills its 5 characters exactly.
  t.rows[0] = {std::string("12345"),     int64_t{255},       int64_t{-32768},
               int64_t{-2147483648LL},   int64_t{-16777216}, int64_t{1} << 53,
               int64_t{922337203685477}, DateTime{-657434},  false,
               std::string(100000, 'z')};
  // Null is accepted in every column type of the table, the yes/no column included.
  t.rows.push_back(std::vector<Value>(10, Null{}));
  std::vector<uint8_t> image;
  BuildOptions options;
  Status s = BuildDatabaseImage(tables, options, &image);
  EXPECT_OK(s);
  // Nulls may repeat in a unique index; 32 indexes and 10 columns in one are the limits.
  t.indexes = {{"Unique", {t.columns[0].name}, true}};
  // I1 to I30 are 30 indexes; with "Unique" before them and "Wide" after them the table has
  // exactly 32.
  for (int i = 1; i < 31; ++i) t.indexes.push_back({"I" + std::to_string(i), {"Age"}});
  IndexSpec wide_index{"Wide", {}};
  for (const ColumnSpec& c : t.columns) wide_index.columns.push_back(c.name);
  t.indexes.push_back(wide_index);
  // The second row of Nulls gives the unique index two equal Null keys, which it must let pass.
  t.rows.push_back(std::vector<Value>(10, Null{}));
  s = BuildDatabaseImage(tables, options, &image);
  EXPECT_OK(s);
  // 255 columns is the limit, not past it.
  TableSpec wide{"Wide", {}, {}};
  for (int i = 0; i < 255; ++i) wide.columns.push_back({"c" + std::to_string(i)});
  s = BuildDatabaseImage(std::vector<TableSpec>{wide}, options, &image);
  EXPECT_OK(s);
}

// The global free-page map is one inline map on page 1: about 32 000 pages (128 MiB).
TEST(BuilderValidation, RefusesAFileTooLargeForTheFreePageMap) {
  TableSpec t{"Big", {{"M", ColumnType::kMemo}}, {}};
  const std::string memo(4000000, '\x01');  // 8 MB stored (UCS-2), just below the limit
  // 17 rows of 8 000 000 bytes are 136 000 000, just over the 134 217 728 bytes of 128 MiB; 16
  // rows would stay below it. Each memo can be stored by itself, so only the size of the whole
  // file is at fault.
  for (int r = 0; r < 17; ++r) t.rows.push_back({memo});
  std::vector<uint8_t> image;
  Status s = BuildDatabaseImage(std::vector<TableSpec>{t}, BuildOptions{}, &image);
  EXPECT_TRUE(s.IsInvalidArgument()) << s.message();
  EXPECT_NE(s.message().find("free-page map"), std::string::npos) << s.message();
}

TEST(BuilderValidation, NothingIsWrittenForABadDescription) {
  testing::TempDir dir;
  const std::string path = dir.File("db.mdb");
  std::vector<TableSpec> tables = {Base()};
  // -5 is outside the byte range of Age, a fault in the data and not in the path.
  tables[0].rows[0][1] = int64_t{-5};
  Status s = CreateDatabase(path, tables);
  EXPECT_TRUE(s.IsInvalidArgument());
  // CreateDatabase is given a path, unlike BuildDatabaseImage, and its error must name the file as
  // well.
  EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
  EXPECT_TRUE(testing::ReadBytes(path).empty());
}

}  // namespace
}  // namespace quorvane::jet
