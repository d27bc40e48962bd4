// What the other tests lean on: a child that hangs is ended at its deadline, a large output
// never blocks the child, and a temporary folder goes even when a test took its rights away.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tests/support/fault_env.h"
#include "tests/support/files.h"
#include "tests/support/oracle_dates.h"
#include "tests/support/process.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"

namespace quorvane::testing {
namespace {

using namespace std::chrono_literals;

// Each case checks the fields together, so a program that cannot start (exited false, code 127, no
// signal) stays distinct from one that a signal ended (code -1).
TEST(RunProcessTest, ReportsHowTheChildEnded) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    std::vector<std::string> env;
    bool exited;
    int exit_code;
    int signal;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"exit code and both streams",
       {"sh", "-c", "echo out; echo err >&2; exit 3"},
       {},
       true,
       3,
       0,
       "out\n",
       "err\n"},
      {"an added variable replaces the inherited one",
       {"sh", "-c", "printf %s \"$HOME\""},
       {"HOME=/nowhere"},
       true,
       0,
       0,
       "/nowhere",
       ""},
      {"standard input is empty", {"cat"}, {}, true, 0, 0, "", ""},
      {"a program that is not there",
       {"/nonexistent/program"},
       {},
       false,
       127,
       0,
       "",
       "cannot start /nonexistent/program"},
      {"a signal", {"sh", "-c", "kill -TERM $$"}, {}, false, -1, SIGTERM, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessResult r = RunProcess(c.argv, c.env);
    EXPECT_EQ(r.exited, c.exited);
    EXPECT_EQ(r.exit_code, c.exit_code);
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(RunProcessTest, AHangingChildIsKilledAtTheDeadline) {
  // The sleep far outlasts the 200 ms, so the child cannot have ended by itself when the deadline
  // falls.
  const ProcessResult r = RunProcess({"sleep", "600"}, {}, 200ms);
  EXPECT_TRUE(r.timed_out);
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGKILL);
}

// The shell fills standard output first and then standard error, so a parent that waits for the
// exit before reading, or drains one stream to its end before the other, would leave the child
// blocked.
TEST(RunProcessTest, AnOutputLargerThanAPipeDoesNotBlockTheChild) {
  // Far more than a pipe holds, on both streams at once.
  const ProcessResult r =
      RunProcess({"sh", "-c", "head -c 3000000 /dev/zero; head -c 2000000 /dev/zero >&2"});
  EXPECT_TRUE(r.exited);
  // The output is all zero bytes, so the sizes also show that it is kept by length and not cut at
  // the first zero.
  EXPECT_EQ(r.out.size(), 3000000u);
  EXPECT_EQ(r.err.size(), 2000000u);
}

// The comparisons with the jet-oracle turn only its dates before 1899-12-30 into Access's
// reading, in datetime columns only.
TEST(OracleDatesTest, OnlyLinearDatesBefore1899AreReadAsAccessReadsThem) {
  // Where the linear text is 23:59:59.999 on the 29th, the value is -1 ms: no whole day, and a
  // fraction of 1 ms that lands just after midnight on the 30th. Midnight, later dates and text
  // that is no date map to themselves.
  const struct {
    const char* linear;
    const char* access;
  } kCases[] = {
      {"1899-12-28T18:00:00.000", "1899-12-29T06:00:00.000"},  // -1.25
      {"1899-12-29T12:00:00.000", "1899-12-30T12:00:00.000"},  // -0.5
      {"1899-12-29T00:00:00.000", "1899-12-29T00:00:00.000"},  // -1
      {"1899-12-29T23:59:59.999", "1899-12-30T00:00:00.001"},
      {"1800-01-01T06:00:00.000", "1800-01-02T18:00:00.000"},
      {"-000017-06-17T16:48:00.000", "-000017-06-18T07:12:00.000"},  // -700000.3
      {"1899-12-30T06:00:00.000", "1899-12-30T06:00:00.000"},
      {"2024-02-29T13:45:33.120", "2024-02-29T13:45:33.120"},
      {"Invalid Date", "Invalid Date"},
  };
  for (const auto& c : kCases) EXPECT_EQ(AccessDateFromLinear(c.linear), c.access) << c.linear;

  // The third column is a memo whose name ends like a datetime header pair, and its first cell
  // holds an escaped quote and brackets, so the scan must follow JSON strings. The first column
  // holds a date as text, which must stay.
  const std::string dump =
      "[[\"T\",\"text\"],[\"D\",\"datetime\"],[\"X,\\\"datetime\\\"]\",\"memo\"]]\n"
      "[\"1899-12-28T18:00:00.000\",\"1899-12-28T18:00:00.000\",\"a\\\"],[\"]\n"
      "[null,null,\"1899-12-28T18:00:00.000\"]\n";
  EXPECT_EQ(OracleDumpWithAccessDates(dump),
            "[[\"T\",\"text\"],[\"D\",\"datetime\"],[\"X,\\\"datetime\\\"]\",\"memo\"]]\n"
            "[\"1899-12-28T18:00:00.000\",\"1899-12-29T06:00:00.000\",\"a\\\"],[\"]\n"
            "[null,null,\"1899-12-28T18:00:00.000\"]\n");
  EXPECT_EQ(OracleDumpWithAccessDates("[[\"T\",\"text\"]]\n[\"1899-12-28T18:00:00.000\"]\n"),
            "[[\"T\",\"text\"]]\n[\"1899-12-28T18:00:00.000\"]\n");
}

TEST(TempDirTest, GoesWithWhatATestMadeUnreadable) {
  std::string path;
  {
    // The inner scope runs the destructor before the check; path is a copy because path() returns
    // a reference into dir.
    TempDir dir;
    path = dir.path();
    ASSERT_EQ(::mkdir(dir.File("locked").c_str(), 0700), 0);
    WriteText(dir.File("locked/file"), "x");
    // The file loses its rights before the folder does: without search permission on the folder,
    // an ordinary user could no longer reach the file to change it.
    ASSERT_EQ(::chmod(dir.File("locked/file").c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.File("locked").c_str(), 0), 0);
  }
  EXPECT_FALSE(FileExists(path));
}

TEST(FaultEnvTest, WordsAnErrnoFaultAsTheFileSystemDoes) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteText(path, "content");
  FaultEnv env;
  env.FailWithErrno(FaultEnv::Op::kOpen, EACCES);
  std::unique_ptr<jet::File> file;
  const jet::Status s = env.OpenForRead(path, &file);
  EXPECT_TRUE(s.IsIOError());
  EXPECT_EQ(s.message(), "cannot open " + path + ": Permission denied");

  FaultEnv reads;
  reads.Fail(FaultEnv::Op::kRead, "No space left on device");
  // Only reads fail in this Env, so the open must succeed; if it does not, the assertion stops the
  // test before file is used.
  ASSERT_OK(reads.OpenForRead(path, &file));
  uint8_t byte = 0;
  size_t got = 0;
  EXPECT_EQ(file->ReadAt(0, std::span<uint8_t>(&byte, 1), &got).message(),
            "cannot read " + path + ": No space left on device");
}

}  // namespace
}  // namespace quorvane::testing
