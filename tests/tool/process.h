// Helpers for the tool's tests: run a program as a whole process and keep what it printed, and
// a temporary folder per test.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvane::db::testing {

struct Outcome {
  int exit_code = -1;  // 127 when the program could not be started
  std::string out;
  std::string err;
};

// Runs argv[0] (looked up in PATH) with the given arguments, standard input empty.
Outcome RunProcess(const std::vector<std::string>& argv);

// quorvane-db, the jet-oracle and mdb-json.
Outcome Db(const std::vector<std::string>& args);
Outcome Oracle(const std::vector<std::string>& args);

// jackcess-check (QUORVANE_JACKCESS_CHECK), its checker compiled into the build folder: there
// with java, javac and the commons jars it needs.
bool HaveJackcess();
// Runs it. It compiles its checker on first use; a run without a mode, under a lock, does
// that once for tests that run in parallel, and is quick once the classes are there.
Outcome Jackcess(const std::vector<std::string>& args);
// Runs tests/tool/jackcess/NAME.java with Jackcess on its class path, compiled on first use
// into the build folder (atomically, so that parallel tests share the classes).
Outcome RunJackcessProgram(const std::string& name, const std::vector<std::string>& args);

bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& content);
std::vector<std::string> Lines(const std::string& text);

// True when the environment says CI=true: missing fixtures then fail instead of skipping.
bool InCi();

// A fresh folder for each test, removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::string Path(const std::string& name) const { return dir_ + "/" + name; }
  // Writes `description` to NAME.json and creates NAME.mdb from it; fails the test otherwise.
  std::string Create(const std::string& name, const std::string& description);

  std::string dir_;
};

}  // namespace quorvane::db::testing

// Skips with a message, or fails under CI=true, where everything the tests need must be there.
#define QUORVANE_SKIP_OR_FAIL(message)                      \
  do {                                                      \
    if (::quorvane::db::testing::InCi()) FAIL() << message; \
    GTEST_SKIP() << message;                                \
  } while (false)
