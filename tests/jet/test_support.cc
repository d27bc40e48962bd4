// Shared helpers of the jet tests: see test_support.h.
#include "test_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace quorvane::jet::testing {
namespace {

std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'') q += "'\\''";
    else q += c;
  }
  return q + "'";
}

}  // namespace

bool InCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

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
  if (std::system("node --version > /dev/null 2>&1") != 0) return "";
  return path;
}

CommandResult RunOracle(const std::string& file, const std::string* table) {
  std::string cmd = "node " + ShellQuote(OraclePath()) + " " + ShellQuote(file);
  if (table != nullptr) cmd += " " + ShellQuote(*table);
  cmd += " 2>/dev/null";
  CommandResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  int status = pclose(p);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "jet_tests.XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  path_ = made != nullptr ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  if (!path_.empty()) {
    // Undo chmod 000 of test files so that they can be removed.
    for (const auto& e : std::filesystem::recursive_directory_iterator(path_, ec)) {
      ::chmod(e.path().c_str(), 0700);
    }
    std::filesystem::remove_all(path_, ec);
  }
}

void TempDir::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(File(name), std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace quorvane::jet::testing
