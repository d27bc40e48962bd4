// The in-place write of one yes/no value: exactly one byte changes, and only when the file
// still holds what the snapshot saw; every failure leaves the file and the snapshot as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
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

std::vector<TableSpec> Tables(const std::string& name = "CKSUM",
                              ColumnType flag_type = ColumnType::kBoolean,
                              bool table_before = false) {
  std::vector<TableSpec> tables;
  if (table_before) tables.push_back({"Before", {{"X", ColumnType::kLong}}, {}});
  tables.push_back({name,
                    {{"CheckSum", ColumnType::kText, 50},
                     {"ReadUser", flag_type},
                     {"UserAgree", ColumnType::kMemo}},
                    {{std::string("123.45"), false, std::string("Agreement")},
                     {std::string("0"), true, std::string(5000, 'a')},
                     {std::string("x"), false, Null{}}}});
  if (flag_type != ColumnType::kBoolean) {
    for (auto& row : tables.back().rows) row[1] = std::string("text");
  }
  tables.push_back({"ADS",
                    {{"AdURL", ColumnType::kText, 255}, {"On", ColumnType::kBoolean}},
                    {{std::string("http://a"), true}}});
  return tables;
}

size_t DifferingBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size()) return SIZE_MAX;
  size_t n = 0;
  for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
  return n;
}

class WriteBooleanTest : public ::testing::Test {
 public:  // the meddling cases below reach in through a reference
  void SetUp() override {
    path_ = dir_.File("db.mdb");
    Create(path_, Tables());
    snapshot_ = Read();
  }
  static void Create(const std::string& path, const std::vector<TableSpec>& tables,
                     BuildOptions options = {}) {
    options.creation_date = 45000;
    Status s = BuildDatabase(path, tables, options, Env::Default());
    ASSERT_OK(s);
  }
  Table Read(const std::string& table = "CKSUM") {
    Table t;
    Status s = ReadTable(path_, table, &t);
    EXPECT_OK(s);
    return t;
  }
  std::vector<uint8_t> Bytes() const { return testing::ReadBytes(path_); }
  // File offset of row `row`'s entry in its page's row table.
  size_t EntryOffset(const Table& t, size_t row) const {
    return size_t{t.locations[row].page} * 4096 + 14 + 2 * size_t{t.locations[row].slot};
  }
  size_t RowStart(const std::vector<uint8_t>& bytes, const Table& t, size_t row) const {
    const size_t at = EntryOffset(t, row);
    return size_t{t.locations[row].page} * 4096 + ((bytes[at] | (bytes[at + 1] << 8)) & 0x1FFF);
  }
  // Replaces the file by renaming another one over it, as an operator's tool would.
  void ReplaceFile(const std::vector<TableSpec>& tables) {
    const std::string other = dir_.File("other.mdb");
    Create(other, tables);
    ASSERT_EQ(std::rename(other.c_str(), path_.c_str()), 0);
  }

  TempDir dir_;
  std::string path_;
  Table snapshot_;
};

TEST_F(WriteBooleanTest, ChangesExactlyOneByte) {
  const struct {
    size_t row;
    bool value;
  } cases[] = {{0, true}, {1, false}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    SetUp();
    const auto before = Bytes();
    Status s = WriteBoolean(path_, &snapshot_, c.row, "readuser", c.value);
    ASSERT_OK(s);
    EXPECT_EQ(DifferingBytes(before, Bytes()), 1u);
    const Table now = Read();
    EXPECT_TRUE(now.at(c.row, 1) == Value(c.value));
    EXPECT_TRUE(snapshot_.at(c.row, 1) == Value(c.value));
    EXPECT_EQ(snapshot_.fingerprints, now.fingerprints);
    EXPECT_EQ(snapshot_.cells, now.cells);
  }
  const std::string oracle = testing::OraclePath();
  REQUIRE_READER(!oracle.empty(), "the jet-oracle");
  auto dump = testing::RunProcess({"node", oracle, path_, "CKSUM"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_NE(dump.out.find("[\"x\",true,null]"), std::string::npos) << dump.out;
  REQUIRE_READER(testing::HaveMdbTools(), "mdbtools");
  auto json = testing::RunProcess({"mdb-json", path_, "CKSUM"});
  EXPECT_NE(json.out.find("{\"CheckSum\":\"x\",\"ReadUser\":1}"), std::string::npos) << json.out;
}

TEST_F(WriteBooleanTest, TheSameValueWritesNothing) {
  const auto before = Bytes();
  FaultEnv env(Env::Default());
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", false, env);
  EXPECT_OK(s);
  EXPECT_EQ(env.writes(), 0);
  EXPECT_EQ(Bytes(), before);
}

TEST_F(WriteBooleanTest, WritingBackRestoresTheOriginalFile) {
  const auto before = Bytes();
  ASSERT_OK(WriteBoolean(path_, &snapshot_, 0, "ReadUser", true));
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", false);
  ASSERT_OK(s);
  EXPECT_EQ(Bytes(), before);
}

// What another writer may have done between our read and our write.
TEST_F(WriteBooleanTest, RefusesWhenTheFileNoLongerHoldsWhatWasRead) {
  struct Case {
    const char* what;
    std::function<void(WriteBooleanTest&)> meddle;
    const char* message;
  };
  const Case cases[] = {
      {"another writer set the flag and the row changed besides",
       [](WriteBooleanTest& t) {
         Table other = t.Read();
         ASSERT_OK(WriteBoolean(t.path_, &other, 0, "ReadUser", true));
         auto b = t.Bytes();
         b[t.RowStart(b, t.snapshot_, 0) + 4] ^= 0x01;
         testing::WriteBytes(t.path_, b);
       },
       "was changed since it was read"},
      {"the row was deleted",
       [](WriteBooleanTest& t) {
         auto b = t.Bytes();
         b[t.EntryOffset(t.snapshot_, 0) + 1] |= 0xC0;
         testing::WriteBytes(t.path_, b);
       },
       "was deleted since it was read"},
      {"the row's bytes changed",
       [](WriteBooleanTest& t) {
         auto b = t.Bytes();
         b[t.RowStart(b, t.snapshot_, 0) + 4] ^= 0x01;
         testing::WriteBytes(t.path_, b);
       },
       "was changed since it was read"},
      {"the table was renamed", [](WriteBooleanTest& t) { t.ReplaceFile(Tables("CKSUM_OLD")); },
       "the table no longer exists"},
      {"the table was replaced by one elsewhere in the file",
       [](WriteBooleanTest& t) { t.ReplaceFile(Tables("CKSUM", ColumnType::kBoolean, true)); },
       "the table was replaced"},
      {"the column became text",
       [](WriteBooleanTest& t) { t.ReplaceFile(Tables("CKSUM", ColumnType::kText)); },
       "the column was changed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    const Table seen = snapshot_;
    c.meddle(*this);
    const auto before = Bytes();
    Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
    EXPECT_TRUE(s.IsConflict()) << s.message();
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(path_), std::string::npos) << s.message();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(snapshot_.cells, seen.cells);
    EXPECT_EQ(snapshot_.fingerprints, seen.fingerprints);
  }
}

// Another writer (a second copy of the program, quorvane-db accept while the agreement is
// shown) that stored exactly the value we are storing leaves nothing to do: the answer is in
// the file. Anything else the row now holds is still a conflict.
TEST_F(WriteBooleanTest, AValueAnotherWriterStoredAlreadyIsNoConflict) {
  // clang-format off
  const struct {
    const char* what;
    size_t row;
    bool other_stores;  // through a snapshot of its own, first
    bool we_store;
    bool ok;
  } cases[] = {
      {"both store true",                            0, true,  true,  true},
      {"both store false",                           1, false, false, true},
      {"we store the snapshot's value, now changed", 0, true,  false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Table other = Read();
    ASSERT_OK(WriteBoolean(path_, &other, c.row, "ReadUser", c.other_stores));
    const auto before = Bytes();
    FaultEnv env(Env::Default());
    Status s = WriteBoolean(path_, &snapshot_, c.row, "ReadUser", c.we_store, env);
    EXPECT_EQ(env.writes(), 0);
    EXPECT_EQ(Bytes(), before);
    if (!c.ok) {
      EXPECT_TRUE(s.IsConflict()) << s.message();
      EXPECT_NE(s.message().find("was changed since it was read"), std::string::npos);
      continue;
    }
    ASSERT_OK(s);
    // The snapshot now matches the file, so the next write goes through.
    EXPECT_EQ(snapshot_.fingerprints, Read().fingerprints);
    EXPECT_TRUE(snapshot_.at(c.row, 1) == Value(c.we_store));
    s = WriteBoolean(path_, &snapshot_, c.row, "ReadUser", !c.we_store);
    ASSERT_OK(s);
    EXPECT_TRUE(Read().at(c.row, 1) == Value(!c.we_store));
  }
}

// Another program's lock on the file, of any kind, held for longer than the wait allows: Busy,
// naming the file, and nothing written.
TEST_F(WriteBooleanTest, ALockHeldLongerThanTheWaitIsBusyAndWritesNothing) {
  // clang-format off
  const struct {
    const char* what;
    int command;
    short type;
    bool names_the_process;  // the kernel knows the holder of a classic lock only
  } cases[] = {
      {"a classic read lock",                  F_SETLK,     F_RDLCK, true},
      {"a classic write lock",                 F_SETLK,     F_WRLCK, true},
      {"a read lock on an open description",   F_OFD_SETLK, F_RDLCK, false},
      {"a write lock on an open description",  F_OFD_SETLK, F_WRLCK, false},
  };
  // clang-format on
  const auto before = Bytes();
  const Table seen = snapshot_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeldLock lock(path_, c.command, c.type);
    ASSERT_TRUE(lock.ok());
    Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true, Env::Default(), 200ms);
    lock.Release();
    EXPECT_TRUE(s.IsBusy()) << s.message();
    EXPECT_NE(s.message().find("another program holds a lock on " + path_), std::string::npos)
        << s.message();
    EXPECT_NE(s.message().find("not released within 0.2 s"), std::string::npos) << s.message();
    EXPECT_EQ(s.message().find("(process " + std::to_string(::getpid()) + ")") != std::string::npos,
              c.names_the_process)
        << s.message();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(snapshot_.cells, seen.cells);
    EXPECT_EQ(snapshot_.fingerprints, seen.fingerprints);
  }
}

// A lock released within the wait is simply waited for, and the write then made.
TEST_F(WriteBooleanTest, ALockHeldForASecondIsWaitedFor) {
  HeldLock lock(path_, F_OFD_SETLK, F_RDLCK);
  ASSERT_TRUE(lock.ok());
  std::thread holder([&] {
    std::this_thread::sleep_for(1s);  // how long the other program keeps it
    lock.Release();
  });
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
  holder.join();
  ASSERT_OK(s);
  EXPECT_TRUE(Read().at(0, 1) == Value(true));
}

// The check is on content: a byte-identical file renamed over the old one is the same data.
TEST_F(WriteBooleanTest, AnIdenticalReplacementFileIsWritten) {
  ReplaceFile(Tables());
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
  EXPECT_OK(s);
  EXPECT_TRUE(Read().at(0, 1) == Value(true));
}

TEST_F(WriteBooleanTest, RefusesAnIndexedColumn) {
  BuildOptions options;
  options.TEST_indexed_columns = {{"CKSUM", "ReadUser"}};
  Create(path_, Tables(), options);
  snapshot_ = Read();
  ASSERT_TRUE(snapshot_.columns[1].indexed);
  const auto before = Bytes();
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
  EXPECT_TRUE(s.IsNotSupported()) << s.message();
  EXPECT_NE(s.message().find("part of an index"), std::string::npos) << s.message();
  EXPECT_EQ(Bytes(), before);
}

TEST_F(WriteBooleanTest, RefusesRequestsTheSnapshotCannotServe) {
  EXPECT_TRUE(WriteBoolean(path_, &snapshot_, 3, "ReadUser", true).IsInvalidArgument());
  EXPECT_TRUE(WriteBoolean(path_, &snapshot_, 0, "NoSuch", true).IsNotFound());
  EXPECT_TRUE(WriteBoolean(path_, &snapshot_, 0, "CheckSum", true).IsInvalidArgument());
}

TEST_F(WriteBooleanTest, IOFailuresLeaveFileAndSnapshotUnchanged) {
  const struct {
    FaultEnv::Op op;
    const char* message;
  } cases[] = {{FaultEnv::Op::kOpenForWrite, "Permission denied"},
               {FaultEnv::Op::kLock, "No locks available"},
               {FaultEnv::Op::kRead, "Input/output error"},
               {FaultEnv::Op::kShortRead, "short read"},
               {FaultEnv::Op::kWrite, "No space left on device"},
               {FaultEnv::Op::kSync, "Input/output error"}};
  const auto before = Bytes();
  const Table seen = snapshot_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    FaultEnv env(Env::Default());
    env.Fail(c.op, c.message);
    Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true, env);
    EXPECT_TRUE(s.IsIOError()) << s.message();
    EXPECT_NE(s.message().find(path_), std::string::npos) << s.message();
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
    EXPECT_EQ(Bytes(), before);
    EXPECT_EQ(snapshot_.cells, seen.cells);
    EXPECT_EQ(snapshot_.fingerprints, seen.fingerprints);
  }
}

// Root ignores permission bits, so a read-only file is also tried on a read-only mount.
TEST_F(WriteBooleanTest, AReadOnlyFileIsAnIOError) {
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    const auto before = Bytes();
    Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
    EXPECT_TRUE(s.IsIOError()) << s.message();
    EXPECT_EQ(Bytes(), before);
  }
  testing::TmpfsMount disk(1 << 20);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); skipping";
  path_ = disk.File("db.mdb");
  Create(path_, Tables());
  snapshot_ = Read();
  const auto before = Bytes();
  ASSERT_TRUE(disk.RemountReadOnly());
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
  EXPECT_TRUE(s.IsIOError()) << s.message();
  EXPECT_NE(s.message().find(path_), std::string::npos) << s.message();
  EXPECT_EQ(Bytes(), before);
}

// The answer in the file already needs no write, so a file that cannot be opened for writing
// (a read-only medium) passes; the same on a real read-only mount when we can make one.
TEST_F(WriteBooleanTest, AnAnswerStoredAlreadyPassesWithoutOpeningForWriting) {
  // clang-format off
  const struct {
    const char* what;
    size_t row;
    bool other_stores;  // through a snapshot of its own, first
    bool we_store;
  } cases[] = {
      {"the snapshot holds the value",          1, true,  true},
      {"another writer stored it meanwhile",    0, true,  true},
      {"another writer reset it meanwhile",     1, false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Table other = Read();
    ASSERT_OK(WriteBoolean(path_, &other, c.row, "ReadUser", c.other_stores));
    const auto before = Bytes();
    FaultEnv env(Env::Default());
    env.FailWithErrno(FaultEnv::Op::kOpenForWrite, EROFS);
    Status s = WriteBoolean(path_, &snapshot_, c.row, "ReadUser", c.we_store, env);
    ASSERT_OK(s);
    EXPECT_TRUE(snapshot_.at(c.row, 1) == Value(c.we_store));
    EXPECT_EQ(snapshot_.fingerprints, Read().fingerprints);
    Table tool = Read();
    ASSERT_OK(StoreBoolean(path_, &tool, c.row, "ReadUser", c.we_store, env));
    EXPECT_EQ(Bytes(), before);
  }
  // A value that is not stored yet still needs the write, and says why it cannot be made.
  SetUp();
  FaultEnv env(Env::Default());
  env.FailWithErrno(FaultEnv::Op::kOpenForWrite, EROFS);
  Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true, env);
  EXPECT_TRUE(s.IsIOError());
  EXPECT_NE(s.message().find("Read-only file system"), std::string::npos) << s.message();

  testing::TmpfsMount disk(1 << 20);
  if (!disk.ok()) GTEST_SKIP() << "cannot mount a tmpfs here (needs root); skipping";
  path_ = disk.File("db.mdb");
  Create(path_, Tables());
  snapshot_ = Read();
  ASSERT_OK(WriteBoolean(path_, &snapshot_, 0, "ReadUser", true));
  snapshot_ = Read();
  ASSERT_TRUE(disk.RemountReadOnly());
  EXPECT_OK(WriteBoolean(path_, &snapshot_, 0, "ReadUser", true));
  EXPECT_OK(WriteBoolean(path_, &snapshot_, 1, "ReadUser", true));
}

// The tool's write says what the value is to be: what another writer stored between its read
// and its lock is read again under the lock, never a conflict.
TEST_F(WriteBooleanTest, StoreBooleanGoesByTheRowAsItIsUnderTheLock) {
  // clang-format off
  const struct {
    const char* what;
    bool we_store;  // after another writer stored true in the row our read saw false in
    int writes;
    bool plain_write_conflicts;  // what WriteBoolean makes of the same
  } cases[] = {
      {"we store what the other stored", true,  0, false},
      {"we store what our read saw",     false, 1, true},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Table ours = Read();
    Table other = Read();
    ASSERT_OK(WriteBoolean(path_, &other, 0, "ReadUser", true));
    Table plain = ours;
    EXPECT_EQ(WriteBoolean(path_, &plain, 0, "ReadUser", c.we_store).IsConflict(),
              c.plain_write_conflicts);
    FaultEnv env(Env::Default());
    ASSERT_OK(StoreBoolean(path_, &ours, 0, "ReadUser", c.we_store, env));
    EXPECT_EQ(env.writes(), c.writes);
    const Table now = Read();
    EXPECT_TRUE(now.at(0, 1) == Value(c.we_store));
    EXPECT_EQ(ours.fingerprints, now.fingerprints);
    EXPECT_EQ(ours.cells, now.cells);
  }
  // A table that is gone is still refused, the file unchanged.
  SetUp();
  Table ours = Read();
  ReplaceFile(Tables("CKSUM_OLD"));
  const auto before = Bytes();
  const Status s = StoreBoolean(path_, &ours, 0, "ReadUser", true);
  EXPECT_TRUE(s.IsConflict()) << s.message();
  EXPECT_NE(s.message().find(path_), std::string::npos) << s.message();
  EXPECT_EQ(Bytes(), before);
}

// A writer that holds the lock changes the row; the waiting writer must see that change.
TEST_F(WriteBooleanTest, AWriterWaitsForTheLockAndThenChecksAgain) {
  std::unique_ptr<File> holder;
  ASSERT_OK(Env::Default().OpenForWrite(path_, &holder));
  ASSERT_OK(holder->LockExclusive(kCommandTimeout));
  Status result;
  std::thread writer([&] { result = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true); });
  // While we hold the lock, another writer's change: UserAgree made Null.
  Table other = Read();
  auto bytes = Bytes();
  const size_t row_end =
      other.locations[0].slot == 0 ? size_t{other.locations[0].page} * 4096 + 4096 : 0;
  ASSERT_NE(row_end, 0u);
  bytes[row_end - 1] &= 0xFB;  // UserAgree is col_num 2: bit 2 of the one mask byte
  ASSERT_OK(holder->WriteAt(row_end - 1, std::span<const uint8_t>(&bytes[row_end - 1], 1)));
  holder.reset();  // releases the lock
  writer.join();
  EXPECT_TRUE(result.IsConflict()) << result.message();
  EXPECT_TRUE(Read().at(0, 2) == Value(Null{}));
  EXPECT_TRUE(Read().at(0, 1) == Value(false));
}

// Two processes race to store the same flag with snapshots of the same state: one writes, the
// other finds the value stored and writes nothing; both answers are in the file.
TEST_F(WriteBooleanTest, TwoProcessesStoringTheSameValueBothSucceed) {
  const auto before = Bytes();
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  std::vector<pid_t> children;
  for (int k = 0; k < 2; ++k) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      char c;
      ::close(go[1]);
      if (::read(go[0], &c, 1) != 1) ::_exit(3);
      Status s = WriteBoolean(path_, &snapshot_, 0, "ReadUser", true);
      ::_exit(s.ok() ? 0 : s.IsConflict() ? 1 : 2);
    }
    children.push_back(pid);
  }
  ::close(go[0]);
  ASSERT_EQ(::write(go[1], "gg", 2), 2);
  ::close(go[1]);
  int ok = 0, conflict = 0;
  for (pid_t pid : children) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ok += WEXITSTATUS(status) == 0;
    conflict += WEXITSTATUS(status) == 1;
  }
  EXPECT_EQ(ok, 2);
  EXPECT_EQ(conflict, 0);
  EXPECT_EQ(DifferingBytes(before, Bytes()), 1u);
  EXPECT_TRUE(Read().at(0, 1) == Value(true));
}

TEST_F(WriteBooleanTest, TwoThreadsOnDifferentRowsBothWrite) {
  Table a = snapshot_, b = snapshot_;
  Status sa, sb;
  std::thread ta([&] { sa = WriteBoolean(path_, &a, 0, "ReadUser", true); });
  std::thread tb([&] { sb = WriteBoolean(path_, &b, 2, "ReadUser", true); });
  ta.join();
  tb.join();
  EXPECT_OK(sa);
  EXPECT_OK(sb);
  const Table now = Read();
  EXPECT_TRUE(now.at(0, 1) == Value(true));
  EXPECT_TRUE(now.at(2, 1) == Value(true));
}

// A row whose slot points elsewhere (0x4000) is written where its data lies.
TEST_F(WriteBooleanTest, AMovedRowIsWrittenWhereItsDataLies) {
  TableSpec t{"MOVED", {{"Pad", ColumnType::kText, 255}, {"Flag", ColumnType::kBoolean}}, {}};
  for (int r = 0; r < 20; ++r)
    t.rows.push_back({std::string(255, static_cast<char>('a' + r % 26)), false});
  Create(path_, {t});
  Table read = Read("MOVED");
  ASSERT_NE(read.locations.front().page, read.locations.back().page);
  // Slot 0 of the first page now points at slot 0 of the last page, whose entry gets 0x8000.
  const RowLocation header = read.locations.front();
  const RowLocation target{read.locations.back().page, 0};
  auto b = Bytes();
  const size_t header_entry = size_t{header.page} * 4096 + 14;
  const size_t target_entry = size_t{target.page} * 4096 + 14;
  const size_t header_row =
      header.page * size_t{4096} + ((b[header_entry] | b[header_entry + 1] << 8) & 0x1FFF);
  b[header_entry + 1] |= 0x40;
  b[target_entry + 1] |= 0x80;
  const uint32_t pointer = target.page << 8 | target.slot;
  for (size_t k = 0; k < 4; ++k) b[header_row + k] = static_cast<uint8_t>(pointer >> (8 * k));
  testing::WriteBytes(path_, b);
  snapshot_ = Read("MOVED");
  ASSERT_EQ(snapshot_.locations.front(), header);
  const auto before = Bytes();
  Status s = WriteBoolean(path_, &snapshot_, 0, "Flag", true);
  ASSERT_OK(s);
  const auto after = Bytes();
  ASSERT_EQ(DifferingBytes(before, after), 1u);
  size_t changed = 0;
  while (before[changed] == after[changed]) ++changed;
  EXPECT_EQ(changed / 4096, target.page);
  EXPECT_TRUE(Read("MOVED").at(0, 1) == Value(true));
}

}  // namespace
}  // namespace quorvane::jet
