// Creating a file replaces the target whole or not at all: a failure at any step leaves an
// existing file as it was and no temporary file behind. A symbolic link stays and its target
// is replaced; the rename waits for the in-place write's lock, so the two never interleave.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <future>
#include <thread>

#include "core/data/jet/builder.h"
#include "core/data/jet/jet.h"
#include "test_support.h"

namespace quorvane::jet {
namespace {

using testing::FaultEnv;
using testing::HeldLock;
using testing::TempDir;
using namespace std::chrono_literals;

std::vector<TableSpec> Tables(std::string memo = "memo") {
  return {{"T", {{"N", ColumnType::kLong}, {"M", ColumnType::kMemo}}, {{int64_t{1}, memo}}}};
}

const std::vector<uint8_t> kOld = {'o', 'l', 'd'};

TEST(CreateDatabaseTest, ReplacesAnExistingFileWhole) {
  TempDir dir;
  const std::string path = dir.File("db.mdb");
  testing::WriteBytes(path, kOld);
  Status s = CreateDatabase(path, Tables());
  ASSERT_OK(s);
  Table table;
  ASSERT_OK(ReadTable(path, "T", &table));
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
  EXPECT_OK(ReadTable(path, "T", &table));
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
  ASSERT_OK(CreateDatabase(path, Tables()));
  const auto before = testing::ReadBytes(path);
  Status s = CreateDatabase(path, Tables(std::string(200000, 'x')));
  EXPECT_TRUE(s.IsIOError()) << s.message();
  EXPECT_NE(s.message().find(path), std::string::npos) << s.message();
  EXPECT_EQ(testing::ReadBytes(path), before);
  EXPECT_EQ(testing::ListDir(disk.path()), std::vector<std::string>{"db.mdb"});
}

std::string LinkText(const std::string& link) {
  char text[4096];
  const ssize_t n = ::readlink(link.c_str(), text, sizeof text);
  return n < 0 ? std::string() : std::string(text, static_cast<size_t>(n));
}

std::string MemoOf(const std::string& path) {
  Table table;
  Status s = ReadTable(path, "T", &table);
  if (!s.ok()) return "(" + s.message() + ")";
  return std::get<std::string>(table.at(0, 1));
}

// The link (or chain) stays as it was; the file it ends at is replaced, or made when missing.
TEST(CreateDatabaseTest, ALinkIsKeptAndTheFileItLeadsToReplaced) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> links;  // name in the folder -> text
    std::string target;                                      // relative to the folder
    bool target_exists;
  };
  // clang-format off
  const Case cases[] = {
      {"an absolute link",          {{"db.mdb", "@/real.mdb"}},                  "real.mdb",     true},
      {"a relative link",           {{"db.mdb", "sub/real.mdb"}},                "sub/real.mdb", true},
      {"a link up and down again",  {{"sub/db.mdb", "../sub/../real.mdb"}},      "real.mdb",     true},
      {"a chain of two links",      {{"db.mdb", "mid.mdb"}, {"mid.mdb", "sub/real.mdb"}},
                                                                                 "sub/real.mdb", true},
      {"a dangling link",           {{"db.mdb", "sub/made.mdb"}},                "sub/made.mdb", false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
    const std::string target = dir.File(c.target);
    if (c.target_exists) testing::WriteBytes(target, kOld);
    for (const auto& [name, text] : c.links) {
      const std::string resolved = text.starts_with("@") ? dir.path() + text.substr(1) : text;
      ASSERT_EQ(::symlink(resolved.c_str(), dir.File(name).c_str()), 0);
    }
    const std::string link = dir.File(c.links.front().first);
    Status s = CreateDatabase(link, Tables());
    ASSERT_OK(s);
    for (const auto& [name, text] : c.links) {
      struct stat st;
      ASSERT_EQ(::lstat(dir.File(name).c_str(), &st), 0);
      EXPECT_TRUE(S_ISLNK(st.st_mode)) << name;
      EXPECT_EQ(LinkText(dir.File(name)),
                text.starts_with("@") ? dir.path() + text.substr(1) : text);
    }
    EXPECT_EQ(MemoOf(target), "memo");
    EXPECT_EQ(MemoOf(link), "memo");
    // No temporary left beside the target.
    for (const std::string& name : testing::ListDir(dir.File("sub"))) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
    for (const std::string& name : testing::ListDir(dir.path())) {
      EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
  }
}

TEST(CreateDatabaseTest, ALoopOfLinksIsRefused) {
  TempDir dir;
  ASSERT_EQ(::symlink("b.mdb", dir.File("a.mdb").c_str()), 0);
  ASSERT_EQ(::symlink("a.mdb", dir.File("b.mdb").c_str()), 0);
  Status s = CreateDatabase(dir.File("a.mdb"), Tables());
  EXPECT_TRUE(s.IsIOError()) << s.message();
  EXPECT_NE(s.message().find("cannot create " + dir.File("a.mdb")), std::string::npos)
      << s.message();
  EXPECT_NE(s.message().find("Too many levels of symbolic links"), std::string::npos)
      << s.message();
  EXPECT_EQ(LinkText(dir.File("a.mdb")), "b.mdb");
  EXPECT_EQ(testing::ListDir(dir.path()), (std::vector<std::string>{"a.mdb", "b.mdb"}));
}

// Another program's lock on the file being replaced is waited for, at most the wait given.
TEST(CreateDatabaseTest, ALockHeldLongerThanTheWaitKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("db.mdb");
  ASSERT_OK(CreateDatabase(path, Tables("old")));
  const auto before = testing::ReadBytes(path);
  std::vector<uint8_t> image;
  ASSERT_OK(BuildDatabaseImage(Tables("new"), {}, &image));
  HeldLock lock(path, F_OFD_SETLK, F_RDLCK);
  ASSERT_TRUE(lock.ok());
  Status s = WriteFileAtomically(path, image, Env::Default(), 200ms);
  EXPECT_TRUE(s.IsBusy()) << s.message();
  EXPECT_NE(s.message().find("another program holds a lock on " + path), std::string::npos)
      << s.message();
  EXPECT_EQ(testing::ReadBytes(path), before);
  EXPECT_EQ(testing::ListDir(dir.path()), std::vector<std::string>{"db.mdb"});
  lock.Release();
  s = WriteFileAtomically(path, image, Env::Default(), 200ms);
  ASSERT_OK(s);
  EXPECT_EQ(MemoOf(path), "new");
}

// ---- create racing the in-place write -------------------------------------------------------

std::vector<TableSpec> FlagTables(const std::string& agreement) {
  return {{"CKSUM",
           {{"ReadUser", ColumnType::kBoolean}, {"UserAgree", ColumnType::kMemo}},
           {{false, agreement}}}};
}

struct Flag {
  Value value;
  Value agreement;
};

Flag FlagOf(const std::string& path) {
  Table table;
  Status s = ReadTable(path, "CKSUM", &table);
  if (!s.ok()) return {Null{}, Value("(" + s.message() + ")")};
  return {table.at(0, 0), table.at(0, 1)};
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

class CreateRacingAWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_OK(CreateDatabase(path_, FlagTables("old")));
    ASSERT_OK(ReadTable(path_, "CKSUM", &snapshot_));
    // A second name for the file being replaced, to look into it afterwards.
    ASSERT_EQ(::link(path_.c_str(), old_.c_str()), 0);
    ASSERT_OK(BuildDatabaseImage(FlagTables("new"), {}, &image_));
  }

  TempDir dir_;
  const std::string path_ = dir_.File("db.mdb");
  const std::string old_ = dir_.File("old.mdb");
  Table snapshot_;
  std::vector<uint8_t> image_;
};

// The replace comes while the write holds the lock, between its check and its byte: it waits,
// so the byte lands in the file that is in place when the write reports it stored; the replace
// follows.
TEST_F(CreateRacingAWrite, AReplaceWaitsForTheWriteInProgress) {
  FaultEnv replacer(Env::Default());
  std::promise<void> replacer_locking;
  replacer.Before(FaultEnv::Op::kLock, [&] { replacer_locking.set_value(); });
  std::thread create;
  Status created;
  bool in_place_when_stored = false;
  FaultEnv writer(Env::Default());
  writer.Before(FaultEnv::Op::kWrite, [&] {
    create = std::thread([&] { created = WriteFileAtomically(path_, image_, replacer); });
    // Bounded only against a hang: the replacer reaches its lock at once.
    EXPECT_EQ(replacer_locking.get_future().wait_for(60s), std::future_status::ready);
  });
  writer.Before(FaultEnv::Op::kSync, [&] { in_place_when_stored = SameFile(path_, old_); });
  Status wrote = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true, writer);
  ASSERT_TRUE(create.joinable());
  create.join();
  ASSERT_OK(wrote);
  ASSERT_OK(created);
  EXPECT_TRUE(in_place_when_stored);
  EXPECT_TRUE(FlagOf(old_).value == Value(true));
  EXPECT_TRUE(FlagOf(path_).agreement == Value(std::string("new")));
}

// The replace comes after the write opened the file, before its lock: the write finds the file
// replaced and refuses, and the new file is left exactly as created.
TEST_F(CreateRacingAWrite, AWriteThatFindsTheFileReplacedIsRefused) {
  Status created;
  FaultEnv writer(Env::Default());
  writer.Before(FaultEnv::Op::kLock,
                [&] { created = WriteFileAtomically(path_, image_, Env::Default()); });
  Status wrote = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true, writer);
  ASSERT_OK(created);
  EXPECT_TRUE(wrote.IsConflict()) << wrote.message();
  EXPECT_NE(wrote.message().find("the file was replaced"), std::string::npos) << wrote.message();
  EXPECT_EQ(writer.writes(), 0);
  EXPECT_EQ(testing::ReadBytes(path_), image_);
  EXPECT_TRUE(FlagOf(old_).value == Value(false));
  EXPECT_TRUE(snapshot_.at(0, 0) == Value(false));
}

}  // namespace
}  // namespace quorvane::jet
