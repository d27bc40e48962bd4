// `tables` and `dump` against the jet-oracle on the real Access files, and the refusal of
// everything that is not a plain Jet 4.0 database.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace quorvane::db::testing {
namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for bytes above 127, such as those of a non-ASCII path in an error message.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::vector<std::string> FixtureFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code passed in, a folder that cannot be opened gives an empty loop instead of
  // an exception, so callers see an empty list and treat it as having no fixtures.
  for (const auto& entry : std::filesystem::directory_iterator(QUORVANE_ACCESS_FIXTURES, ec)) {
    const std::string ext = entry.path().extension().string();
    // The extension is compared as it is spelt: "a.mdb" is taken, "a.MDB" is not.
    if (entry.is_regular_file() && (ext == ".mdb" || ext == ".accdb"))
      files.push_back(entry.path().string());
  }
  // A directory is listed in no fixed order; sorting makes every run go through the files in the
  // same one.
  std::sort(files.begin(), files.end());
  return files;
}

bool HaveOracle() { return FileExists(QUORVANE_JET_ORACLE); }

// The words a refusal must contain for the fixtures that are valid files but not ours.
// clang-format off
const struct { const char* file; const char* reason; } kRefusalReasons[] = {
  {"v1997-test.mdb",          "jet 3"},
  {"v2000-with-password.mdb", "password"},
  {"v2007-empty.accdb",       "ace"},
};
// clang-format on

TEST(ToolFixtures, TablesAndDumpMatchTheOracle) {
  if (!HaveOracle()) QUORVANE_SKIP_OR_FAIL("no jet-oracle at " QUORVANE_JET_ORACLE);
  const std::vector<std::string> files = FixtureFiles();
  if (files.empty()) QUORVANE_SKIP_OR_FAIL("no Access fixtures in " QUORVANE_ACCESS_FIXTURES);
  // Counts the dumps really compared. Without the check on it at the end, a run in which every
  // file was refused would pass without having compared a single table.
  int tables_compared = 0;
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const ProcessResult oracle_list = Oracle({file});
    const ProcessResult list = Db({"tables", file});
    const char* reason = nullptr;
    for (const auto& r : kRefusalReasons) {
      // The slash in front makes the whole file name match: "/v2007-empty.accdb" is found at the
      // end of the path, but "my-v2007-empty.accdb" would not be.
      if (file.ends_with(std::string("/") + r.file)) reason = r.reason;
    }
    // Files that are not ours (the oracle reads Jet 3 too), and files that the oracle cannot
    // use, are refused with the file and the reason named.
    if (reason != nullptr || oracle_list.exit_code != 0) {
      EXPECT_EQ(list.exit_code, 1) << list.out;
      EXPECT_EQ(list.out, "");
      EXPECT_TRUE(list.err.starts_with("quorvane-db: ")) << list.err;
      EXPECT_NE(list.err.find(file), std::string::npos) << list.err;
      if (reason != nullptr) {
        // The reasons in the table are in lower case, so the message is lowered before the search.
        EXPECT_NE(Lower(list.err).find(reason), std::string::npos) << list.err;
      }
      // Table1 need not exist in the file: the file itself has to be refused, with nothing printed
      // before the failure.
      const ProcessResult dump = Db({"dump", file, "Table1"});
      EXPECT_EQ(dump.exit_code, 1);
      EXPECT_EQ(dump.out, "");
      continue;
    }
    // A failed ASSERT leaves the whole test, so the files after this one are not compared either.
    ASSERT_EQ(list.exit_code, 0) << list.err;
    EXPECT_EQ(list.out, oracle_list.out);
    // The oracle's own list drives the dumps; it was just compared with the tool's list, so both
    // name the same tables in the same order.
    for (const std::string& table : Lines(oracle_list.out)) {
      SCOPED_TRACE(table);
      const ProcessResult oracle_dump = Oracle({file, table});
      ASSERT_EQ(oracle_dump.exit_code, 0) << oracle_dump.err;
      const ProcessResult dump = Db({"dump", file, table});
      ASSERT_EQ(dump.exit_code, 0) << dump.err;
      EXPECT_EQ(dump.out, oracle_dump.out);
      ++tables_compared;
    }
  }
  EXPECT_GT(tables_compared, 0);
}

class ToolRefusal : public ToolTest {};

TEST_F(ToolRefusal, RefusedFixturesAreRefusedByEveryCommand) {
  if (FixtureFiles().empty())
    QUORVANE_SKIP_OR_FAIL("no Access fixtures in " QUORVANE_ACCESS_FIXTURES);
  for (const auto& r : kRefusalReasons) {
    const std::string original = std::string(QUORVANE_ACCESS_FIXTURES) + "/" + r.file;
    SCOPED_TRACE(original);
    // A fixture that is not in the folder is passed over and the others are still tried.
    if (!FileExists(original)) continue;
    // The write is tried on a copy, so that the shared file stays as it is whatever happens.
    const std::string copy = Path(r.file);
    WriteText(copy, ReadText(original));
    // In each list args[0] is the command and args[1] the file it is given, which the error must
    // name. The two commands that write get the copy.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"check", original}, {"export", original}, {"accept", copy}, {"reset", copy}}) {
      SCOPED_TRACE(args[0]);
      const ProcessResult run = Db(args);
      EXPECT_EQ(run.exit_code, 1);
      EXPECT_EQ(run.out, "");
      EXPECT_NE(run.err.find(args[1]), std::string::npos) << run.err;
      EXPECT_NE(Lower(run.err).find(r.reason), std::string::npos) << run.err;
    }
    EXPECT_EQ(ReadText(copy), ReadText(original));
  }
}

TEST_F(ToolRefusal, NonDatabasesAreRefusedWithTheFileNamed) {
  WriteText(Path("empty.mdb"), "");
  // Two full 4096-byte pages, the page size of Jet 4, so the content and not the length has to
  // give it away.
  WriteText(Path("garbage.mdb"), std::string(8192, '\x5a'));
  // A Jet file has these words at offset 4, after four bytes of header; here they start at offset
  // 0.
  WriteText(Path("text.mdb"), "Standard Jet DB, but only in words\n");
  std::filesystem::create_directory(Path("folder.mdb"));
  const std::string good = Create("good", R"({"agreement": "a", "ads": [{"url": "u", "seconds": 5}],
                                              "rooms": []})");
  const std::string bytes = ReadText(good);
  // 3000 bytes end inside the first 4096-byte page, so even the header page of a good database is
  // incomplete.
  WriteText(Path("truncated.mdb"), bytes.substr(0, std::min<size_t>(bytes.size(), 3000)));
  for (const char* name :
       {"empty.mdb", "garbage.mdb", "text.mdb", "folder.mdb", "missing.mdb", "truncated.mdb"}) {
    // missing.mdb is in the list but is never made, which covers a path that leads to nothing.
    const std::string path = Path(name);
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"tables", path}, {"dump", path, "ADS"}, {"check", path}, {"export", path}}) {
      SCOPED_TRACE(std::string(name) + " " + args[0]);
      const ProcessResult run = Db(args);
      EXPECT_EQ(run.exit_code, 1) << run.out;
      EXPECT_EQ(run.out, "");
      EXPECT_TRUE(run.err.starts_with("quorvane-db: ")) << run.err;
      EXPECT_NE(run.err.find(path), std::string::npos) << run.err;
    }
  }
}

}  // namespace
}  // namespace quorvane::db::testing
