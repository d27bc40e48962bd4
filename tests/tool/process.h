// Helpers for the tool's tests: quorvane-db and the independent readers as whole processes,
// and a temporary folder per test, on what all tests share (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/ci.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"

namespace quorvane::db::testing {

using ::quorvane::testing::FileExists;
using ::quorvane::testing::InCi;
using ::quorvane::testing::ProcessResult;
using ::quorvane::testing::ReadText;
using ::quorvane::testing::RunProcess;
using ::quorvane::testing::WriteText;

// quorvane-db, the jet-oracle and mdb-json. A table's dump by the jet-oracle comes with its dates
// before 1899-12-30 read as Access reads them (tests/support/oracle_dates.h).
ProcessResult Db(const std::vector<std::string>& args);
ProcessResult Oracle(const std::vector<std::string>& args);

// jackcess-check (QUORVANE_JACKCESS_CHECK), its checker compiled into the build folder: there
// with java, javac and the commons jars it needs.
bool HaveJackcess();
// Runs it. It compiles its checker on first use; a run without a mode, under a lock, does
// that once for tests that run in parallel, and is quick once the classes are there.
ProcessResult Jackcess(const std::vector<std::string>& args);
// Runs tests/tool/jackcess/NAME.java with Jackcess on its class path, compiled on first use
// into the build folder (atomically, so that parallel tests share the classes).
ProcessResult RunJackcessProgram(const std::string& name, const std::vector<std::string>& args);

std::vector<std::string> Lines(const std::string& text);

// A fresh folder for each test, removed afterwards.
class ToolTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }
  // Writes `description` to NAME.json and creates NAME.mdb from it; fails the test otherwise.
  std::string Create(const std::string& name, const std::string& description);

  ::quorvane::testing::TempDir dir_;
};

}  // namespace quorvane::db::testing
