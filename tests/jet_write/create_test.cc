// Creating a file replaces the target whole or not at all: a failure at any step leaves an
// existing file as it was and no temporary file behind.
#include <gtest/gtest.h>

#include "core/data/jet/builder.h"
#include "core/data/jet/jet.h"
#include "fault_env.h"
#include "test_support.h"

namespace quorvane::jet {
namespace {

using testing::FaultEnv;
using testing::TempDir;

std::vector<TableSpec> Tables(std::string memo = "memo") {
  return {{"T", {{"N", ColumnType::kLong}, {"M", ColumnType::kMemo}}, {{int64_t{1}, memo}}}};
}

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

TEST(CreateDatabaseTest, ReplacesAnExistingFileWhole) {
  TempDir dir;
  const std::string path = dir.File("db.mdb");
  testing::WriteBytes(path, kOld);
  Status s = CreateDatabase(path, Tables());
  ASSERT_TRUE(s.ok()) << s.message();
  Table table;
  ASSERT_TRUE(ReadTable(path, "T", &table).ok());
  EXPECT_TRUE(table.at(0, 1) == Value(std::string("memo")));
  EXPECT_EQ(testing::ListDir(dir.path()), std::vector<std::string>{"db.mdb"});
}

TEST(CreateDatabaseTest, AFailedStepLeavesTheOldFileAndNoTemporary) {
  struct Case {
    FaultEnv::Op op;
    const char* message;
  };
  const Case cases[] = {{FaultEnv::Op::kCreate, "Permission denied"},
                        {FaultEnv::Op::kWrite, "No space left on device"},
                        {FaultEnv::Op::kSync, "Input/output error"},
                        {FaultEnv::Op::kRename, "Device or resource busy"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TempDir dir;
    const std::string path = dir.File("db.mdb");
    testing::WriteBytes(path, kOld);
    FaultEnv env(Env::Default());
    env.Fail(c.op, c.message);
    Status s = CreateDatabase(path, Tables(), env);
    EXPECT_TRUE(s.IsIOError()) << s.message();
    EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    EXPECT_EQ(testing::ReadBytes(path), kOld);
    EXPECT_EQ(testing::ListDir(dir.path()), std::vector<std::string>{"db.mdb"});
  }
}

// After the rename the new file is in place; only its durability is in doubt, and the caller
// hears of it.
TEST(CreateDatabaseTest, AFailedFolderSyncIsReportedAfterTheRename) {
  TempDir dir;
  const std::string path = dir.File("db.mdb");
  testing::WriteBytes(path, kOld);
  FaultEnv env(Env::Default());
  env.Fail(FaultEnv::Op::kSyncDir, "Input/output error");
  Status s = CreateDatabase(path, Tables(), env);
  EXPECT_TRUE(s.IsIOError()) << s.message();
  Table table;
  EXPECT_TRUE(ReadTable(path, "T", &table).ok());
  EXPECT_EQ(testing::ListDir(dir.path()), std::vector<std::string>{"db.mdb"});
}

TEST(CreateDatabaseTest, AMissingFolderIsAnIOError) {
  TempDir dir;
  Status s = CreateDatabase(dir.File("no/such/db.mdb"), Tables());
  EXPECT_TRUE(s.IsIOError()) << s.message();
}

// A real full disk: a 256 KiB tmpfs holding a small database, replaced by one that needs more.
TEST(CreateDatabaseTest, AFullDiskLeavesTheOldFile) {
  testing::TmpfsMount disk(256 * 1024);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); skipping";
  const std::string path = disk.File("db.mdb");
  ASSERT_TRUE(CreateDatabase(path, Tables()).ok());
  const auto before = testing::ReadBytes(path);
  Status s = CreateDatabase(path, Tables(std::string(200000, 'x')));
  EXPECT_TRUE(s.IsIOError()) << s.message();
  EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
  EXPECT_EQ(testing::ReadBytes(path), before);
  EXPECT_EQ(testing::ListDir(disk.path()), std::vector<std::string>{"db.mdb"});
}

}  // namespace
}  // namespace quorvane::jet
