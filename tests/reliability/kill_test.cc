// Crash safety of the one write: quorvane-db accept / reset, and the program's I AGREE, are
// killed with SIGKILL at random moments, many hundreds of times. After every kill the file must
// be byte for byte the old or the new one, and readable; at the end the independent readers
// (the jet-oracle, mdbtools) must read it too.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "tests/support/ci.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"

namespace quorvane::reliability {
namespace {

using Bytes = std::vector<unsigned char>;

constexpr char kDescription[] = R"({
  "agreement": "Kill test agreement.\r\nTwo lines.",
  "accepted": false,
  "ads": [{"url": "http://ads.example/one.html", "seconds": 5},
          {"url": "http://ads.example/two.html", "seconds": 7}],
  "rooms": [{"name": "Lobby", "url": "http://rooms.example/lobby.html"}]
})";

// A seed from the environment reproduces a run; otherwise each run tries other moments.
unsigned Seed() {
  if (const char* s = std::getenv("QUORVANE_KILL_SEED")) return static_cast<unsigned>(std::atol(s));
  return std::random_device{}();
}

bool ReadUserOf(const std::string& path, bool* value, std::string* error) {
  jet::Table cksum;
  const jet::Status s = jet::ReadTable(path, "CKSUM", &cksum);
  if (!s.ok()) {
    *error = s.message();
    return false;
  }
  const int c = cksum.FindColumn("ReadUser");
  if (cksum.row_count() == 0 || c < 0 ||
      !std::holds_alternative<bool>(cksum.at(0, static_cast<size_t>(c)))) {
    *error = "no ReadUser in the first CKSUM row";
    return false;
  }
  *value = std::get<bool>(cksum.at(0, static_cast<size_t>(c)));
  return true;
}

// Sets ReadUser through the engine, as quorvane-db does, without a child process.
void SetReadUser(const std::string& path, bool value) {
  jet::Table cksum;
  ASSERT_OK(jet::ReadTable(path, "CKSUM", &cksum));
  const jet::Status s = jet::WriteBoolean(path, &cksum, 0, "ReadUser", value);
  ASSERT_OK(s);
}

// How long one uninterrupted run of `argv` takes here, the median of a few: the kill delays are
// spread over that span (and a little beyond), so that kills land before exec, during the
// engine's work, around the write and after the exit, whatever the machine's speed.
std::chrono::microseconds MedianRunTime(const std::vector<std::string>& argv,
                                        const std::function<void()>& before_each) {
  std::vector<long> times;
  for (int i = 0; i < 7; ++i) {
    before_each();
    const auto start = std::chrono::steady_clock::now();
    const testing::ProcessResult r = testing::RunProcess(argv);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
    times.push_back(
        static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(took).count()));
  }
  std::sort(times.begin(), times.end());
  return std::chrono::microseconds(times[times.size() / 2]);
}

struct Tally {
  int iterations = 0;
  int killed = 0;               // ended by our SIGKILL
  int killed_before_write = 0;  // killed, file still old (or unchanged)
  int killed_after_write = 0;   // killed, but the write had already happened
  int completed = 0;            // exited before the kill arrived
};

// Spawns argv, kills it after a random delay, waits; returns whether the kill ended it.
bool SpawnAndKill(const std::vector<std::string>& argv, std::chrono::microseconds delay) {
  const pid_t pid = testing::SpawnQuiet(argv);
  EXPECT_GT(pid, 0);
  if (pid <= 0) return false;
  if (delay.count() > 0) ::usleep(static_cast<useconds_t>(delay.count()));
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

class KillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = dir_.File("Tessaly.mdb");
    const std::string description = dir_.File("description.json");
    testing::WriteText(description, kDescription);
    const testing::ProcessResult made =
        testing::RunProcess({QUORVANE_DB_BINARY, "create", description, path_});
    ASSERT_TRUE(made.exited && made.exit_code == 0) << made.err;
    old_ = testing::ReadBytes(path_);
    SetReadUser(path_, true);
    new_ = testing::ReadBytes(path_);
    SetReadUser(path_, false);
    ASSERT_EQ(testing::ReadBytes(path_), old_) << "reset did not give the old file back";
    ASSERT_NE(old_, new_);
    seed_ = Seed();
    std::printf("seed %u (QUORVANE_KILL_SEED=%u repeats this run)\n", seed_, seed_);
  }

  // The file must be one of the two versions, and read back with the flag that version holds.
  // Returns true for the new version.
  bool CheckFile(int iteration) {
    const Bytes now = testing::ReadBytes(path_);
    const bool is_new = now == new_;
    EXPECT_TRUE(is_new || now == old_)
        << "iteration " << iteration << ": the file is neither the old nor the new version";
    bool flag = false;
    std::string error;
    EXPECT_TRUE(ReadUserOf(path_, &flag, &error)) << "iteration " << iteration << ": " << error;
    EXPECT_EQ(flag, is_new) << "iteration " << iteration;
    return is_new;
  }

  void CheckIndependentReaders() {
    const testing::ProcessResult dump =
        testing::RunProcess({QUORVANE_DB_BINARY, "dump", path_, "CKSUM"});
    ASSERT_TRUE(dump.exited && dump.exit_code == 0) << dump.err;
    if (std::filesystem::exists(QUORVANE_JET_ORACLE)) {
      const testing::ProcessResult oracle =
          testing::RunProcess({"/usr/bin/env", "node", QUORVANE_JET_ORACLE, path_, "CKSUM"});
      EXPECT_TRUE(oracle.exited && oracle.exit_code == 0) << oracle.err;
      EXPECT_EQ(oracle.out, dump.out);
    } else if (testing::InCi()) {
      ADD_FAILURE() << "no jet-oracle at " QUORVANE_JET_ORACLE;
    } else {
      std::printf("no jet-oracle at %s: not compared\n", QUORVANE_JET_ORACLE);
    }
    const testing::ProcessResult mdb =
        testing::RunProcess({"/usr/bin/env", "mdb-json", path_, "CKSUM"});
    if (mdb.exit_code == 127) {
      if (testing::InCi()) ADD_FAILURE() << "mdb-json is not installed";
      return;
    }
    EXPECT_TRUE(mdb.exited && mdb.exit_code == 0) << mdb.err;
    EXPECT_NE(mdb.out.find("\"ReadUser\""), std::string::npos) << mdb.out;
  }

  static void Report(const char* what, const Tally& t, std::chrono::microseconds median) {
    std::printf(
        "%s: %d iterations, median uninterrupted run %ld us; %d killed (%d before the write, "
        "%d after it), %d completed before the kill\n",
        what, t.iterations, static_cast<long>(median.count()), t.killed, t.killed_before_write,
        t.killed_after_write, t.completed);
    ::testing::Test::RecordProperty("iterations", t.iterations);
    ::testing::Test::RecordProperty("killed", t.killed);
    ::testing::Test::RecordProperty("killed_after_write", t.killed_after_write);
  }

  testing::TempDir dir_;
  std::string path_;
  Bytes old_, new_;
  unsigned seed_ = 0;
};

TEST_F(KillTest, AcceptAndResetLeaveTheOldOrTheNewFile) {
  constexpr int kIterations = 800;
  const std::chrono::microseconds median =
      MedianRunTime({QUORVANE_DB_BINARY, "accept", path_}, [&] { SetReadUser(path_, false); });
  SetReadUser(path_, false);
  std::mt19937 rng(seed_);
  // A quarter of the kills come at once (before exec completes); the rest anywhere up to 1.5
  // times an uninterrupted run.
  std::uniform_int_distribution<long> delay(0, median.count() * 3 / 2);
  Tally t;
  bool is_new = false;
  for (int i = 0; i < kIterations; ++i) {
    // Mostly the command that changes the file; sometimes the one that finds nothing to do.
    const bool to_new = (rng() % 8 == 0) ? is_new : !is_new;
    const std::chrono::microseconds d(rng() % 4 == 0 ? 0 : delay(rng));
    const bool killed = SpawnAndKill({QUORVANE_DB_BINARY, to_new ? "accept" : "reset", path_}, d);
    const bool was_new = is_new;
    is_new = CheckFile(i);
    if (::testing::Test::HasFailure()) break;
    ++t.iterations;
    if (!killed) {
      ++t.completed;
      EXPECT_EQ(is_new, to_new) << "iteration " << i << ": a completed run did not write";
    } else {
      ++t.killed;
      if (is_new != was_new)
        ++t.killed_after_write;
      else
        ++t.killed_before_write;
    }
  }
  Report("accept/reset", t, median);
  EXPECT_GT(t.killed_before_write, 0);
  EXPECT_GT(t.killed_after_write + t.completed, 0);
  CheckIndependentReaders();
}

TEST_F(KillTest, IAgreeLeavesTheOldOrTheNewFile) {
  constexpr int kIterations = 400;
  const std::chrono::microseconds median =
      MedianRunTime({QUORVANE_AGREE_DRIVER, path_}, [&] { SetReadUser(path_, false); });
  std::mt19937 rng(seed_);
  std::uniform_int_distribution<long> delay(0, median.count() * 3 / 2);
  Tally t;
  for (int i = 0; i < kIterations; ++i) {
    SetReadUser(path_, false);
    ASSERT_EQ(testing::ReadBytes(path_), old_);
    const std::chrono::microseconds d(rng() % 4 == 0 ? 0 : delay(rng));
    const bool killed = SpawnAndKill({QUORVANE_AGREE_DRIVER, path_}, d);
    const bool is_new = CheckFile(i);
    if (::testing::Test::HasFailure()) break;
    ++t.iterations;
    if (!killed) {
      ++t.completed;
      EXPECT_TRUE(is_new) << "iteration " << i << ": I AGREE completed without storing the flag";
    } else {
      ++t.killed;
      if (is_new)
        ++t.killed_after_write;
      else
        ++t.killed_before_write;
    }
  }
  Report("I AGREE", t, median);
  EXPECT_GT(t.killed_before_write, 0);
  EXPECT_GT(t.killed_after_write + t.completed, 0);
  CheckIndependentReaders();
}

}  // namespace
}  // namespace quorvane::reliability
