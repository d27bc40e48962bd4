// Failing file calls on the data path: open, read, write and fsync failing with EACCES, ENOSPC
// and EIO, short reads, and the file replaced or cut between the snapshot and the update. Each
// gives a clear database error naming the file and the failing operation; nothing in the file
// changes except by a completed write. Once in the process through an injectable Env, once
// under the real quorvane-db through an LD_PRELOAD library, and once through the program's
// error report on the scripted platform.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/data/database.h"
#include "core/data/jet/jet.h"
#include "core/frame/program.h"
#include "core/program/quorvane.h"
#include "tests/core/scripted_platform.h"
#include "tests/support/ci.h"
#include "tests/support/fault_env.h"
#include "tests/support/files.h"
#include "tests/support/process.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::reliability {
namespace {

using ::testing::AllOf;
using testing::CreateTessaly;
using ::testing::ElementsAre;
using testing::FaultEnv;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::TempDir;
using testing::TessalyRows;
using Op = FaultEnv::Op;

struct Fault {
  const char* name;
  Op op;
  int error;
  const char* words;  // what the message must contain
};

// clang-format off
const Fault kReadFaults[] = {
  {"open EACCES", Op::kOpen,      EACCES, "Permission denied"},
  {"read EIO",    Op::kRead,      EIO,    "Input/output error"},
  {"short read",  Op::kShortRead, 0,      ""},
};
const Fault kWriteFaults[] = {
  {"open EACCES",  Op::kOpen,      EACCES, "Permission denied"},
  {"read EIO",     Op::kRead,      EIO,    "Input/output error"},
  {"short read",   Op::kShortRead, 0,      ""},
  {"write ENOSPC", Op::kWrite,     ENOSPC, "No space left on device"},
  {"write EIO",    Op::kWrite,     EIO,    "Input/output error"},
  {"fsync EIO",    Op::kSync,      EIO,    "Input/output error"},
};
// clang-format on

class FaultTest : public ::testing::Test {
 protected:
  FaultTest() : path_(dir_.File("Tessaly.mdb")) { CreateTessaly(path_, {}); }

  // A short read looks like a file that ends early: damaged (Corruption) or unreadable
  // (IOError), never a success; every other fault is an IOError with the system's words.
  static void ExpectFailure(const Fault& f, const jet::Status& s, const std::string& path) {
    if (f.op == Op::kShortRead) {
      EXPECT_TRUE(s.IsCorruption() || s.IsIOError()) << s.message();
    } else {
      EXPECT_TRUE(s.IsIOError()) << s.message();
      EXPECT_THAT(s.message(), HasSubstr(f.words));
    }
    EXPECT_THAT(s.message(), HasSubstr(path));
  }

  TempDir dir_;
  std::string path_;
};

TEST_F(FaultTest, ReadTableReportsEveryFault) {
  for (const Fault& f : kReadFaults) {
    SCOPED_TRACE(f.name);
    FaultEnv env;
    env.FailWithErrno(f.op, f.error);
    jet::Table table;
    ExpectFailure(f, jet::ReadTable(path_, "CKSUM", &table, env), path_);
  }
}

TEST_F(FaultTest, WriteBooleanReportsEveryFaultAndLeavesTheFile) {
  const std::vector<uint8_t> before = testing::ReadBytes(path_);
  for (const Fault& f : kWriteFaults) {
    SCOPED_TRACE(f.name);
    jet::Table snapshot;
    ASSERT_OK(jet::ReadTable(path_, "CKSUM", &snapshot));
    FaultEnv env;
    env.FailWithErrno(f.op, f.error);
    ExpectFailure(f, jet::WriteBoolean(path_, &snapshot, 0, "ReadUser", true, env), path_);
    EXPECT_EQ(testing::ReadBytes(path_), before);
    EXPECT_EQ(snapshot.at(0, 1), jet::Value(false));
  }
}

TEST_F(FaultTest, CreateDatabaseReportsEveryFaultAndKeepsTheOldFile) {
  const std::vector<uint8_t> before = testing::ReadBytes(path_);
  const std::vector<std::string> entries = testing::ListDir(dir_.path());
  TessalyRows other;
  other.cksum = {{testing::ValidChecksum(1), true, std::string("another agreement")}};
  for (const Fault& f : kWriteFaults) {
    if (f.op == Op::kRead || f.op == Op::kShortRead) continue;  // the builder reads nothing
    SCOPED_TRACE(f.name);
    FaultEnv env;
    env.FailWithErrno(f.op, f.error);
    const std::vector<jet::TableSpec> tables = testing::TessalyTables(other);
    const jet::Status s = jet::CreateDatabase(path_, tables, env);
    EXPECT_TRUE(s.IsIOError()) << s.message();
    EXPECT_THAT(s.message(), AllOf(HasSubstr(f.words), HasSubstr(dir_.path())));
    EXPECT_EQ(testing::ReadBytes(path_), before);
    EXPECT_EQ(testing::ListDir(dir_.path()), entries) << "a temporary file was left behind";
  }
}

// The file changes under the one write, after the snapshot was read or after the write opened
// the file: the write is refused (the row is not the one the snapshot saw, or the file is no
// longer the one that was opened), and the file at the path keeps its bytes.
TEST_F(FaultTest, AFileReplacedOrCutUnderTheWriteIsNeverWritten) {
  TessalyRows other_rows;
  other_rows.cksum = {{testing::ValidChecksum(1), false, std::string("a different agreement")}};
  const std::string other = dir_.File("other.mdb");
  struct Case {
    const char* name;
    bool after_open;  // else between the snapshot and the call
    std::function<void(const std::string& path)> change;
  };
  const Case kCases[] = {
      {"replaced by rename", false,
       [&](const std::string& p) { std::filesystem::rename(other, p); }},
      {"cut to one page", false,
       [](const std::string& p) { std::filesystem::resize_file(p, 4096); }},
      {"cut to 0 bytes", false, [](const std::string& p) { std::filesystem::resize_file(p, 0); }},
      {"cut mid-page", false,
       [](const std::string& p) { std::filesystem::resize_file(p, 4096 * 2 + 100); }},
      {"cut to one page after open", true,
       [](const std::string& p) { std::filesystem::resize_file(p, 4096); }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    CreateTessaly(path_, {});
    CreateTessaly(other, other_rows);
    jet::Table snapshot;
    ASSERT_OK(jet::ReadTable(path_, "CKSUM", &snapshot));
    FaultEnv env;
    std::vector<uint8_t> before;
    if (c.after_open) {
      env.AfterOpenForWrite([&] {
        c.change(path_);
        before = testing::ReadBytes(path_);
      });
    } else {
      c.change(path_);
      before = testing::ReadBytes(path_);
    }
    const jet::Status s = jet::WriteBoolean(path_, &snapshot, 0, "ReadUser", true, env);
    EXPECT_TRUE(s.IsConflict() || s.IsIOError() || s.IsCorruption())
        << (s.ok() ? "OK" : s.message());
    EXPECT_THAT(s.message(), HasSubstr(path_));
    EXPECT_EQ(testing::ReadBytes(path_), before);
    EXPECT_EQ(snapshot.at(0, 1), jet::Value(false));
  }
}

// A file renamed over the path after the write opened it (quorvane-db create replacing the
// database while the program accepts): the write must not go to the old, unlinked file and be
// reported as stored.
TEST_F(FaultTest, AFileReplacedAfterTheWriteOpenedItIsNotWritten) {
  TessalyRows other_rows;
  other_rows.cksum = {{testing::ValidChecksum(1), false, std::string("a different agreement")}};
  const std::string other = dir_.File("other.mdb");
  CreateTessaly(other, other_rows);
  const std::vector<uint8_t> replacement = testing::ReadBytes(other);
  jet::Table snapshot;
  ASSERT_OK(jet::ReadTable(path_, "CKSUM", &snapshot));
  FaultEnv env;
  env.AfterOpenForWrite([&] { std::filesystem::rename(other, path_); });
  const jet::Status s = jet::WriteBoolean(path_, &snapshot, 0, "ReadUser", true, env);
  EXPECT_TRUE(s.IsConflict() || s.IsIOError()) << (s.ok() ? "OK" : s.message());
  EXPECT_THAT(s.message(), HasSubstr(path_));
  EXPECT_EQ(testing::ReadBytes(path_), replacement);
  EXPECT_EQ(snapshot.at(0, 1), jet::Value(false));
}

// ---- The real tool under the LD_PRELOAD library ----------------------------------------------

class ToolFaultTest : public FaultTest {
 protected:
  testing::ProcessResult RunWithFault(const std::string& fault,
                                      const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUORVANE_DB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    // An instrumented tool would otherwise refuse a library loaded in front of its runtime.
    const char* asan = std::getenv("ASAN_OPTIONS");
    return testing::RunProcess(
        argv, {"LD_PRELOAD=" QUORVANE_FAULT_SHIM, "QUORVANE_FAULT=" + fault,
               "QUORVANE_FAULT_PATH=" + dir_.path(),
               std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
  }
};

TEST_F(ToolFaultTest, TheShimFailsOnlyWhatItIsTold) {
  const testing::ProcessResult r = RunWithFault("fsync:EIO", {"check", path_});
  EXPECT_TRUE(r.exited && r.exit_code == 0) << r.err;
  const testing::ProcessResult denied = RunWithFault("open:EACCES", {"check", path_});
  EXPECT_TRUE(denied.exited && denied.exit_code == 1) << denied.err;
}

TEST_F(ToolFaultTest, AcceptFailsCleanlyAndLeavesTheFile) {
  // clang-format off
  const struct { const char* fault; const char* words; } kCases[] = {
    {"open:EACCES",  "Permission denied"},
    {"read:EIO",     "Input/output error"},
    {"read:short",   ""},
    {"write:ENOSPC", "No space left on device"},
    {"write:EIO",    "Input/output error"},
    {"fsync:EIO",    "Input/output error"},
  };
  // clang-format on
  const std::vector<uint8_t> before = testing::ReadBytes(path_);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    const testing::ProcessResult r = RunWithFault(c.fault, {"accept", path_});
    EXPECT_FALSE(r.timed_out);
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << ": " << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(
        r.err, AllOf(::testing::StartsWith("quorvane-db: "), HasSubstr(path_), HasSubstr(c.words)));
    EXPECT_EQ(testing::ReadBytes(path_), before);
  }
}

TEST_F(ToolFaultTest, CreateFailsCleanlyAndKeepsTheOldFile) {
  const std::string description = dir_.File("d.json");
  testing::WriteText(description,
                     R"({"agreement": "new", "ads": [{"url": "u", "seconds": 3}], "rooms": []})");
  const std::vector<uint8_t> before = testing::ReadBytes(path_);
  const std::vector<std::string> entries = testing::ListDir(dir_.path());
  // clang-format off
  const struct { const char* fault; const char* words; } kCases[] = {
    {"write:ENOSPC", "No space left on device"},
    {"write:EIO",    "Input/output error"},
    {"fsync:EIO",    "Input/output error"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.fault);
    const testing::ProcessResult r = RunWithFault(c.fault, {"create", description, path_});
    EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << ": " << r.err;
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(r.err, AllOf(::testing::StartsWith("quorvane-db: "), HasSubstr(c.words)));
    EXPECT_EQ(testing::ReadBytes(path_), before);
    EXPECT_EQ(testing::ListDir(dir_.path()), entries) << "a temporary file was left behind";
  }
}

// ---- The program: a failing write at I AGREE ends through the error report -------------------

TEST_F(FaultTest, AFailingWriteAtIAgreeEndsThroughTheReport) {
  const std::vector<uint8_t> before = testing::ReadBytes(path_);
  for (const Fault& f : kWriteFaults) {
    if (f.op == Op::kOpen || f.op == Op::kRead || f.op == Op::kShortRead) continue;
    SCOPED_TRACE(f.name);
    FaultEnv env;
    testing::ScriptedPlatform platform;
    std::unique_ptr<frame::Program> program =
        NewQuorvaneProgram(platform, data::NewJetDatabase(path_, env));
    platform.SetSink(program.get());
    program->Start();
    ASSERT_TRUE(platform.Visible("UserAgreement"));
    env.FailWithErrno(f.op, f.error);
    platform.ClickButton("UserAgreement", "AgreeBtn");
    EXPECT_THAT(
        platform.Lines("ReportError"),
        ElementsAre(AllOf(HasSubstr("ReportError 3000"), HasSubstr(path_), HasSubstr(f.words))));
    EXPECT_THAT(platform.Lines("CreateWindow Tessaly"), IsEmpty());
    EXPECT_THAT(platform.Lines("Quit"), ElementsAre("Quit 1"));
    EXPECT_TRUE(program->ended());
    EXPECT_EQ(testing::ReadBytes(path_), before);
    platform.SetSink(nullptr);
  }
}

}  // namespace
}  // namespace quorvane::reliability
