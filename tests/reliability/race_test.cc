// quorvane-db accept and reset racing copies of the program that press I AGREE on the same
// file: the tool's command says what the flag is to be, so what the others store meanwhile is
// no conflict for it; the file stays one a strict reader finds clean.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::reliability {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ToolRace, AcceptAndResetAgainstProgramsPressingIAgreeAllSucceed) {
  testing::TempDir dir;
  const std::string path = dir.File("Tessaly.mdb");
  testing::CreateTessaly(path, {});
  constexpr int kPrograms = 10;
  constexpr int kCommands = 50;
  std::vector<std::vector<std::string>> runs;
  for (int i = 0; i < kCommands; ++i) {
    runs.push_back({QUORVANE_DB_BINARY, i % 2 == 0 ? "accept" : "reset", path});
    // The programs start among the commands, so that their snapshots see either value.
    if (i % (kCommands / kPrograms) == 0) runs.push_back({QUORVANE_AGREE_DRIVER, path});
  }
  std::vector<testing::ProcessResult> results(runs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i) {
    threads.emplace_back([&, i] { results[i] = testing::RunProcess(runs[i]); });
  }
  for (std::thread& t : threads) t.join();
  for (size_t i = 0; i < runs.size(); ++i) {
    const testing::ProcessResult& r = results[i];
    SCOPED_TRACE(runs[i][0] + " " + runs[i][1]);
    ASSERT_TRUE(r.exited) << r.err;
    if (runs[i][0] == QUORVANE_DB_BINARY) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
      EXPECT_THAT(r.err, Not(HasSubstr("changed since it was read")));
    } else {
      // A program whose snapshot saw the acceptance and then finds it reset has met a real
      // conflict (its optimistic write says so); anything else must succeed.
      EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
    }
  }
  const testing::ProcessResult verify = testing::RunProcess({QUORVANE_DB_BINARY, "verify", path});
  EXPECT_TRUE(verify.exited && verify.exit_code == 0) << verify.out << verify.err;
}

}  // namespace
}  // namespace quorvane::reliability
