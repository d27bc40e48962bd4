// Helpers of the jet tests: the Access fixtures and the jet-oracle, beside what all tests
// share (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ci.h"
#include "tests/support/process.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"

namespace quorvane::jet::testing {

using ::quorvane::testing::InCi;
using ::quorvane::testing::TempDir;

// The fixture folder, or "" when it is absent.
std::string FixtureDir();
// Path of fixture `name` (FixtureDir() + "/" + name).
std::string Fixture(const std::string& name);
// The bytes of fixture `name`, or nullopt.
std::optional<std::vector<uint8_t>> ReadFixture(const std::string& name);

// The jet-oracle script if it and node are there, else "".
std::string OraclePath();
// Runs the oracle on `file` (and `table`, if given): what it printed and its exit code; a dump
// with its dates before 1899-12-30 read as Access reads them (tests/support/oracle_dates.h).
using CommandResult = ::quorvane::testing::ProcessResult;
CommandResult RunOracle(const std::string& file, const std::string* table);

}  // namespace quorvane::jet::testing

// Skips (or fails under CI) when the Access fixtures are absent.
#define REQUIRE_FIXTURES()                                                             \
  do {                                                                                 \
    if (::quorvane::jet::testing::FixtureDir().empty()) {                              \
      QUORVANE_SKIP_OR_FAIL("Access fixtures not found at " QUORVANE_ACCESS_FIXTURES); \
    }                                                                                  \
  } while (0)
#define REQUIRE_ORACLE()                                                               \
  do {                                                                                 \
    if (::quorvane::jet::testing::OraclePath().empty()) {                              \
      QUORVANE_SKIP_OR_FAIL("jet-oracle or node not found (" QUORVANE_JET_ORACLE ")"); \
    }                                                                                  \
  } while (0)
