// Shared helpers of the jet tests: status matchers, the Access fixtures and the jet-oracle.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/data/jet/status.h"

#define EXPECT_OK(expr)                                  \
  do {                                                   \
    const ::quorvane::jet::Status _s = (expr);           \
    EXPECT_TRUE(_s.ok()) << _s.message();                \
  } while (0)
#define ASSERT_OK(expr)                                  \
  do {                                                   \
    const ::quorvane::jet::Status _s = (expr);           \
    ASSERT_TRUE(_s.ok()) << _s.message();                \
  } while (0)

namespace quorvane::jet::testing {

// True when the environment says CI=true: missing fixtures then fail instead of skipping.
bool InCi();

// The fixture folder, or "" when it is absent.
std::string FixtureDir();
// Path of fixture `name` (FixtureDir() + "/" + name).
std::string Fixture(const std::string& name);
// The bytes of fixture `name`, or nullopt.
std::optional<std::vector<uint8_t>> ReadFixture(const std::string& name);

// The jet-oracle script if it and node are there, else "".
std::string OraclePath();
// Runs the oracle on `args` (already shell-quoted by the function); its stdout and exit code.
struct CommandResult {
  std::string out;
  int exit_code = -1;
};
CommandResult RunOracle(const std::string& file, const std::string* table);

// A fresh temporary directory, removed with its contents at destruction.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) const;

 private:
  std::string path_;
};

}  // namespace quorvane::jet::testing

// Skips (or fails under CI) when the Access fixtures are absent.
#define REQUIRE_FIXTURES()                                                              \
  do {                                                                                  \
    if (::quorvane::jet::testing::FixtureDir().empty()) {                               \
      if (::quorvane::jet::testing::InCi()) FAIL() << "Access fixtures missing (CI=true)"; \
      GTEST_SKIP() << "Access fixtures not found at " QUORVANE_ACCESS_FIXTURES;          \
    }                                                                                   \
  } while (0)
#define REQUIRE_ORACLE()                                                                \
  do {                                                                                  \
    if (::quorvane::jet::testing::OraclePath().empty()) {                               \
      if (::quorvane::jet::testing::InCi()) FAIL() << "jet-oracle missing (CI=true)";   \
      GTEST_SKIP() << "jet-oracle or node not found (" QUORVANE_JET_ORACLE ")";          \
    }                                                                                   \
  } while (0)
