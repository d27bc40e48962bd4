// Shared helpers of the jet tests: see test_support.h.
#include "test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tests/support/oracle_dates.h"

namespace quorvane::jet::testing {

// The folder counts as present only if it holds v2000-test.mdb, so a folder without that one file
// gives "". The error_code overload makes a failed lookup read as absent instead of throwing.
std::string FixtureDir() {
  std::error_code ec;
  std::string dir = QUORVANE_ACCESS_FIXTURES;
  if (std::filesystem::exists(dir + "/v2000-test.mdb", ec)) return dir;
  return "";
}

std::string Fixture(const std::string& name) { return FixtureDir() + "/" + name; }

std::optional<std::vector<uint8_t>> ReadFixture(const std::string& name) {
  std::ifstream in(Fixture(name), std::ios::binary);
  if (!in) return std::nullopt;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string OraclePath() {
  std::error_code ec;
  std::string path = QUORVANE_JET_ORACLE;
  if (path.empty() || !std::filesystem::exists(path, ec)) return "";
  // Each call that gets this far starts node once, so RunOracle runs two processes when the oracle
  // is there: this probe, then the script.
  if (::quorvane::testing::RunProcess({"node", "--version"}).exit_code != 0) return "";
  return path;
}

CommandResult RunOracle(const std::string& file, const std::string* table) {
  std::vector<std::string> argv = {"node", OraclePath(), file};
  if (table != nullptr) argv.push_back(*table);
  CommandResult result = ::quorvane::testing::RunProcess(argv);
  // Without a table the output is passed on as printed.
  if (table != nullptr) result.out = ::quorvane::testing::OracleDumpWithAccessDates(result.out);
  return result;
}

}  // namespace quorvane::jet::testing
