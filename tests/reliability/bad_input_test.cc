// Bad input at the edges the user can reach: every refused kind of file, a 0-byte file, a
// 2 GB sparse file, a directory, a symlink loop, a FIFO, a file that cannot be opened for
// reading. quorvane-db and the engine give a clear error naming the file: exit 1, no crash, no
// hang (each run has a deadline), memory bounded by what is read, not by the file's size or a
// count in it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
using ::testing::StartsWith;

// A file-size-driven allocation of a 2 GB file would pass this by far; the tool itself
// (instrumented or not) stays well under it.
constexpr long kRssBoundKb = 256 * 1024;

struct Input {
  Input(std::string n, std::string p, bool r = true, std::string f = "", bool in = true)
      : name(std::move(n)), path(std::move(p)), refused(r), fault(std::move(f)), in_process(in) {}
  std::string name;
  std::string path;
  bool refused;       // else the file may be read (a valid database with a long tail)
  std::string fault;  // QUORVANE_FAULT for the LD_PRELOAD library, if any
  bool in_process;    // also through jet::ReadTable in this process
};

class BadInputTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return dir_.File(name); }

  testing::ProcessResult Tool(const Input& in, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {QUORVANE_DB_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env;
    if (!in.fault.empty()) {
      const char* asan = std::getenv("ASAN_OPTIONS");
      env = {"LD_PRELOAD=" QUORVANE_FAULT_SHIM, "QUORVANE_FAULT=" + in.fault,
             "QUORVANE_FAULT_PATH=" + in.path,
             std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"};
    }
    return testing::RunProcess(argv, env, std::chrono::seconds(60));
  }

  testing::TempDir dir_;
};

TEST_F(BadInputTest, EveryEdgeGivesAClearErrorAndNoCrashOrHang) {
  std::vector<Input> inputs;
  // The refused kinds of file among the real Access files: Jet 3, a database password, ACE.
  const std::string fixtures = QUORVANE_ACCESS_FIXTURES;
  for (const char* f : {"v1997-test.mdb", "v2000-with-password.mdb", "v2007-empty.accdb"}) {
    const std::string original = fixtures + "/" + f;
    if (!std::filesystem::exists(original)) {
      if (testing::InCi()) {
        ADD_FAILURE() << "missing fixture " << original;
      }
      std::printf("fixture %s not found: not tried\n", original.c_str());
      continue;
    }
    // A copy, because accept is tried too and the shared files must stay as they are.
    std::filesystem::copy_file(original, Path(f));
    inputs.emplace_back(f, Path(f));
  }

  inputs.emplace_back("0-byte file", Path("empty.mdb"));
  testing::WriteText(Path("empty.mdb"), "");

  inputs.emplace_back("2 GB sparse file of zeros", Path("sparse.mdb"));
  testing::WriteText(Path("sparse.mdb"), "");
  ASSERT_EQ(::truncate(Path("sparse.mdb").c_str(), 2LL << 30), 0);

  // A real database followed by 2 GB of holes: valid pages first, so the reader gets past the
  // header and must still read only what it needs.
  testing::CreateTessaly(Path("long-tail.mdb"), {});
  ASSERT_EQ(::truncate(Path("long-tail.mdb").c_str(), 2LL << 30), 0);
  inputs.emplace_back("database with a 2 GB sparse tail", Path("long-tail.mdb"), false);

  std::filesystem::create_directory(Path("folder.mdb"));
  inputs.emplace_back("directory", Path("folder.mdb"));

  std::filesystem::create_symlink("loop-b.mdb", Path("loop-a.mdb"));
  std::filesystem::create_symlink("loop-a.mdb", Path("loop-b.mdb"));
  inputs.emplace_back("symlink loop", Path("loop-a.mdb"));

  inputs.emplace_back("missing file", Path("missing.mdb"));

  // No read permission. Root reads whatever the mode bits say, so there the open is made to
  // fail as the kernel would fail it for a normal user (EACCES from the LD_PRELOAD library).
  testing::CreateTessaly(Path("unreadable.mdb"), {});
  if (::geteuid() != 0) {
    ASSERT_EQ(::chmod(Path("unreadable.mdb").c_str(), 0), 0);
    inputs.emplace_back("no read permission (mode 000)", Path("unreadable.mdb"));
  } else {
    inputs.emplace_back("no read permission (EACCES on open)", Path("unreadable.mdb"), true,
                        "open:EACCES", false);
  }

  for (const Input& in : inputs) {
    SCOPED_TRACE(in.name);
    struct stat before_stat {};
    const bool regular = ::stat(in.path.c_str(), &before_stat) == 0 && S_ISREG(before_stat.st_mode);
    const bool small = regular && before_stat.st_size < (64 << 20);
    const std::vector<unsigned char> before =
        small ? testing::ReadBytes(in.path) : std::vector<unsigned char>{};
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"check", in.path},
                                               {"dump", in.path, "CKSUM"},
                                               {"tables", in.path},
                                               {"accept", in.path}}) {
      SCOPED_TRACE(args[0]);
      const testing::ProcessResult r = Tool(in, args);
      EXPECT_FALSE(r.timed_out) << "no answer within the deadline";
      EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
      EXPECT_LT(r.max_rss_kb, kRssBoundKb);
      std::printf("%-40s %-7s exit %d, max RSS %ld KiB\n", in.name.c_str(), args[0].c_str(),
                  r.exit_code, r.max_rss_kb);
      if (in.refused) {
        EXPECT_EQ(r.exit_code, 1) << r.out;
        EXPECT_EQ(r.out, "");
        EXPECT_THAT(r.err, AllOf(StartsWith("quorvane-db: "), HasSubstr(in.path)));
      } else {
        EXPECT_TRUE(r.exit_code == 0 || r.exit_code == 1) << r.err;
        if (r.exit_code != 0) {
          EXPECT_THAT(r.err, HasSubstr(in.path));
        }
      }
    }
    if (small && in.refused) {
      EXPECT_EQ(testing::ReadBytes(in.path), before) << "a refused file was changed";
    }
    if (regular) {
      struct stat after_stat {};
      ASSERT_EQ(::stat(in.path.c_str(), &after_stat), 0);
      EXPECT_EQ(after_stat.st_size, before_stat.st_size);
    }

    if (!in.in_process || ::testing::Test::HasFailure()) continue;  // a hang would stop the suite
    jet::Table table;
    const jet::Status s = jet::ReadTable(in.path, "CKSUM", &table);
    if (in.refused) {
      EXPECT_FALSE(s.ok());
      EXPECT_THAT(s.message(), HasSubstr(in.path));
    }
    std::vector<std::string> names;
    const jet::Status listed = jet::ListUserTables(in.path, &names);
    if (in.refused) {
      EXPECT_FALSE(listed.ok());
    }
  }
}

// Description files that `quorvane-db create` must refuse: exit 1 naming the description, no
// database written, no crash.
void ExpectCreateRefuses(const std::string& json_path, const std::string& out) {
  const testing::ProcessResult r = testing::RunProcess(
      {QUORVANE_DB_BINARY, "create", json_path, out}, {}, std::chrono::seconds(60));
  EXPECT_FALSE(r.timed_out);
  EXPECT_TRUE(r.exited) << "ended by signal " << r.signal << "\n" << r.err;
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_THAT(r.err, AllOf(StartsWith("quorvane-db: "), HasSubstr(json_path)));
  EXPECT_FALSE(std::filesystem::exists(out)) << "a database was written";
}

TEST_F(BadInputTest, BadDescriptionsAreRefusedWithoutACrash) {
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // clang-format off
  const struct { const char* name; std::string text; } kCases[] = {
    {"0-byte file",            ""},
    {"random bytes",           std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)},
    {"ill-formed UTF-8",       "{\"agreement\": \"\xff\xfe\", \"ads\": [], \"rooms\": []}"},
    {"nested 100000 deep",     deep},
    {"unterminated",           "{\"tables\": [{\"name\": \"T\", \"columns\": ["},
    {"a huge count of rows",   "{\"tables\": [{\"name\": \"T\", \"columns\": [], \"rows\": 4294967295}]}"},
    {"text longer than 255",   "{\"tables\": [{\"name\": \"T\", \"columns\": [{\"name\": \"t\","
                               " \"type\": \"text\", \"size\": 70000}], \"rows\": []}]}"},
  };
  // clang-format on
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::string json_path = Path("description.json");
    testing::WriteText(json_path, c.text);
    ExpectCreateRefuses(json_path, Path("out.mdb"));
  }
  std::filesystem::create_directory(Path("folder.json"));
  SCOPED_TRACE("a directory");
  ExpectCreateRefuses(Path("folder.json"), Path("out.mdb"));
}

// A number beyond what a double holds: the JSON library throws out_of_range, not parse_error;
// the tool once ended by std::terminate on it (found by fuzz_create_description, 2026-12-18).
TEST_F(BadInputTest, ANumberBeyondADoubleIsRefusedWithoutACrash) {
  const std::string json_path = Path("description.json");
  testing::WriteText(json_path,
                     R"({"agreement": "a", "ads": [{"url": "u", "seconds": 1e400}], "rooms": []})");
  ExpectCreateRefuses(json_path, Path("out.mdb"));
}

// A FIFO in place of the file: a plain open for reading waits for a writer that never comes.
TEST_F(BadInputTest, AFifoIsRefusedWithoutWaiting) {
  ASSERT_EQ(::mkfifo(Path("fifo.mdb").c_str(), 0644), 0);
  const Input in("FIFO", Path("fifo.mdb"));
  for (const char* command : {"check", "accept"}) {
    SCOPED_TRACE(command);
    const testing::ProcessResult r =
        testing::RunProcess({QUORVANE_DB_BINARY, command, in.path}, {}, std::chrono::seconds(10));
    EXPECT_FALSE(r.timed_out) << "no answer within the deadline";
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, AllOf(StartsWith("quorvane-db: "), HasSubstr(in.path)));
  }
}

}  // namespace
}  // namespace quorvane::reliability
