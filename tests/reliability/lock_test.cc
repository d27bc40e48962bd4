// Another program holding a lock on the database, as a real process (lock_holder) beside the
// real quorvane-db: a lock held past the command time-out (30 s) ends accept and create with a
// clear error and the file unchanged; a lock held for a second is waited for.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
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
  ~LockHolder() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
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

TEST_F(LockTest, ALockHeldPastTheCommandTimeOutEndsTheCommandAndLeavesTheFile) {
  const std::string description = dir_.File("d.json");
  testing::WriteText(description,
                     R"({"agreement": "new", "ads": [{"url": "u", "seconds": 3}], "rooms": []})");
  const std::vector<uint8_t> before = testing::ReadBytes(path_);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"accept", path_}, {"create", description, path_}}) {
    SCOPED_TRACE(args.front());
    LockHolder holder(path_, 600s);
    ASSERT_TRUE(holder.ok());
    const testing::ProcessResult r = Tool(args);
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited && r.exit_code == 1) << r.err;
    EXPECT_THAT(r.err, AllOf(HasSubstr("another program holds a lock on " + path_),
                             HasSubstr("(process " + std::to_string(holder.pid()) + ")"),
                             HasSubstr("not released within 30 s")));
    EXPECT_EQ(testing::ReadBytes(path_), before);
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
