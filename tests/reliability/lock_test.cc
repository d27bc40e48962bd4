// Another program holding a lock on the database, as a real process (lock_holder): a lock held
// past the command time-out (30 s) ends the in-place write and create's replace with a clear
// error and the file unchanged, measured on a clock the test moves, so the 30 s take no 30 s;
// a lock held for a second is waited for by the real quorvane-db on the real clock.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/data/jet/jet.h"
#include "tests/support/ci.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::reliability {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using testing::ReadCell;
using testing::TempDir;
using namespace std::chrono_literals;

// The lock_holder process, started on `path` and holding its lock once the constructor
// returns (ok()); ended by its PID on destruction if it has not ended by itself.
class LockHolder {
 public:
  LockHolder(const std::string& path, std::chrono::milliseconds hold) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    const std::string ms = std::to_string(hold.count());
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDOUT_FILENO);
      ::execl(QUORVANE_LOCK_HOLDER, QUORVANE_LOCK_HOLDER, path.c_str(), ms.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // Bounded only against a hang: the holder answers at once.
    struct pollfd p = {out[0], POLLIN, 0};
    char line[16] = {};
    if (pid_ > 0 && ::poll(&p, 1, 60'000) == 1) {
      locked_ = ::read(out[0], line, sizeof line - 1) > 0 && std::string(line) == "locked\n";
    }
    ::close(out[0]);
  }
  ~LockHolder() { End(); }
  // Ends the holder and waits for it, so that its lock is released on return.
  void End() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
  bool ok() const { return locked_; }
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  bool locked_ = false;
};

class LockTest : public ::testing::Test {
 protected:
  LockTest() : path_(dir_.File("Tessaly.mdb")) { testing::CreateTessaly(path_, {}); }

  testing::ProcessResult Tool(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUORVANE_DB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    return testing::RunProcess(argv, {}, 120s);  // the deadline only catches a wait without a bound
  }

  TempDir dir_;
  std::string path_;
};

// A clock that each pause of a lock wait moves on at once. Once the wait has run for
// `release_at`, `release` runs (the holder ends); past an hour, or after 100 000 pauses, it runs
// anyway, so that a wait without a bound fails the test instead of hanging it.
class TestClock : public jet::WaitClock {
 public:
  TestClock(std::chrono::milliseconds release_at, std::function<void()> release)
      : release_at_(std::min<std::chrono::milliseconds>(release_at, 1h)),
        release_(std::move(release)) {}
  TimePoint Now() override { return now_; }
  void SleepFor(Duration pause) override {
    now_ += pause;
    ++pauses_;
    if (release_ && (now_ - kStart >= release_at_ || pauses_ > 100'000))
      std::exchange(release_, nullptr)();
  }
  Duration waited() const { return now_ - kStart; }

 private:
  static constexpr TimePoint kStart = TimePoint{} + 1000h;
  TimePoint now_ = kStart;
  int pauses_ = 0;
  std::chrono::milliseconds release_at_;
  std::function<void()> release_;
};

// The writes that wait for a lock, with their own lock waits (the defaults): the program's
// I AGREE, the tool's accept and the tool's create.
TEST_F(LockTest, TheCommandTimeOutBoundsTheWaitForAnotherProgramsLock) {
  const std::vector<jet::TableSpec> replacement = testing::TessalyTables({.ads = {}});
  const struct {
    const char* write;
    std::function<jet::Status(jet::Env&)> run;
  } kWrites[] = {
      {"I AGREE",
       [&](jet::Env& env) {
         jet::Table snapshot;
         if (jet::Status s = jet::ReadTable(path_, "CKSUM", &snapshot, env); !s.ok()) return s;
         return jet::WriteBoolean(path_, &snapshot, 0, "ReadUser", true, env);
       }},
      {"accept",
       [&](jet::Env& env) {
         jet::Table table;
         if (jet::Status s = jet::ReadTable(path_, "CKSUM", &table, env); !s.ok()) return s;
         return jet::StoreBoolean(path_, &table, 0, "ReadUser", true, env);
       }},
      {"create", [&](jet::Env& env) { return jet::CreateDatabase(path_, replacement, env); }},
  };
  for (const auto& write : kWrites) {
    SCOPED_TRACE(write.write);
    const std::vector<uint8_t> before = testing::ReadBytes(path_);
    {
      // Held for ten minutes: Busy when the 30 s are up, not a moment before or after.
      LockHolder holder(path_, 600s);
      ASSERT_TRUE(holder.ok());
      TestClock clock(600s, [&] { holder.End(); });
      const std::unique_ptr<jet::Env> env = jet::NewPosixEnv(clock);
      const std::string holder_pid = std::to_string(holder.pid());
      const jet::Status s = write.run(*env);
      EXPECT_TRUE(s.IsBusy()) << s.message();
      EXPECT_THAT(s.message(), AllOf(HasSubstr("another program holds a lock on " + path_),
                                     HasSubstr("(process " + holder_pid + ")"),
                                     HasSubstr("not released within 30 s")));
      EXPECT_GE(clock.waited(), 30s);
      EXPECT_LE(clock.waited(), 30s + 50ms);  // the last pause ends at the bound
      EXPECT_EQ(testing::ReadBytes(path_), before);
      EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), {}), 1)
          << "a temporary file is left beside the database";
    }
    {
      // Released just before the bound: the write goes ahead.
      LockHolder holder(path_, 600s);
      ASSERT_TRUE(holder.ok());
      TestClock clock(29'900ms, [&] { holder.End(); });
      const std::unique_ptr<jet::Env> env = jet::NewPosixEnv(clock);
      const jet::Status s = write.run(*env);
      EXPECT_TRUE(s.ok()) << s.message();
      EXPECT_NE(testing::ReadBytes(path_), before);
      EXPECT_GE(clock.waited(), 29'900ms);
      EXPECT_LT(clock.waited(), 30s);
    }
    testing::CreateTessaly(path_, {});
  }
}

TEST_F(LockTest, ALockHeldForASecondIsWaitedFor) {
  LockHolder holder(path_, 1s);
  ASSERT_TRUE(holder.ok());
  const testing::ProcessResult r = Tool({"accept", path_});
  EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
  EXPECT_EQ(ReadCell(path_, "CKSUM", 0, "ReadUser"), jet::Value(true));
}

}  // namespace
}  // namespace quorvane::reliability
