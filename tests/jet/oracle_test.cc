// Our canonical printer against the independent reader (npm mdb-reader through the jet-oracle),
// byte for byte, on every Jet 4.0 file among the Access fixtures.
#include <algorithm>
#include <filesystem>

#include "core/data/jet/jet.h"
#include "quorvane-db/dump_format.h"
#include "test_db.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

std::vector<std::string> ReadableFixtures() {
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(FixtureDir(), ec)) {
    const std::string ext = e.path().extension().string();
    if (ext != ".mdb" && ext != ".accdb") continue;
    std::vector<std::string> names;
    // Files we refuse (Jet 3, ACE, a password) are the refusal tests' business.
    if (ListUserTables(e.path().string(), &names).IsNotSupported()) continue;
    files.push_back(e.path().string());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST(OracleAgreement, TableListsEqualTheOracles) {
  REQUIRE_FIXTURES();
  REQUIRE_ORACLE();
  const auto files = ReadableFixtures();
  ASSERT_GE(files.size(), 5u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    CommandResult oracle = RunOracle(file, nullptr);
    ASSERT_EQ(oracle.exit_code, 0);
    std::string ours;
    EXPECT_OK(db::FormatTableList(file, &ours));
    EXPECT_EQ(ours, oracle.out);
  }
}

TEST(OracleAgreement, EveryUserTableDumpsAsTheOracleDoes) {
  REQUIRE_FIXTURES();
  REQUIRE_ORACLE();
  int tables = 0;
  for (const std::string& file : ReadableFixtures()) {
    std::vector<std::string> names;
    ASSERT_OK(ListUserTables(file, &names));
    for (const std::string& name : names) {
      SCOPED_TRACE(file + " " + name);
      CommandResult oracle = RunOracle(file, &name);
      ASSERT_EQ(oracle.exit_code, 0);
      std::string ours;
      EXPECT_OK(db::FormatTableDump(file, name, &ours));
      EXPECT_EQ(ours, oracle.out);
      ++tables;
    }
  }
  EXPECT_GE(tables, 7);
}

// System tables hold memo, OLE and property blobs that the user tables of the fixtures lack.
TEST(OracleAgreement, SystemTablesTheOracleCanReadDumpTheSame) {
  REQUIRE_FIXTURES();
  REQUIRE_ORACLE();
  const std::string kSystem[] = {"MSysObjects", "MSysACEs", "MSysQueries", "MSysRelationships"};
  for (const std::string& file : ReadableFixtures()) {
    for (const std::string& name : kSystem) {
      SCOPED_TRACE(file + " " + name);
      CommandResult oracle = RunOracle(file, &name);
      if (oracle.exit_code != 0) continue;  // not in this file
      std::string ours;
      EXPECT_OK(db::FormatTableDump(file, name, &ours));
      EXPECT_EQ(ours, oracle.out);
    }
  }
}

// Types and long-value forms the fixtures lack, laid out by hand, read by both readers.
TEST(OracleAgreement, HandMadeFileWithEveryTypeDumpsAsTheOracleDoes) {
  REQUIRE_ORACLE();
  TempDir dir;
  dir.Write("all_types.mdb", AllTypesDatabase());
  const std::string file = dir.File("all_types.mdb");
  const std::string table = "AllTypes";
  CommandResult oracle = RunOracle(file, &table);
  ASSERT_EQ(oracle.exit_code, 0);
  std::string ours;
  EXPECT_OK(db::FormatTableDump(file, table, &ours));
  EXPECT_EQ(ours, oracle.out);
  EXPECT_NE(ours.find("\\ud83d"), std::string::npos);  // a lone surrogate got through
}

}  // namespace
}  // namespace quorvane::jet::testing
