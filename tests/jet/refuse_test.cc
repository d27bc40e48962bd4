// Files that are not plain Jet 4.0 databases are refused with the right status and a message
// that names the file and the reason.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "core/data/jet/header.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "core/data/jet/page_format.h"
#include "test_db.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

// Files the engine must refuse are fed to it, and the status code, the path and the reason in the
// message are checked. The first table of cases writes real files and runs both ListUserTables and
// ReadTable on each, as the two must refuse alike. The header tests call CheckHeader directly on
// built bytes, spoiled in a different way per case, so they need no fixtures. The last tests work
// in a MemEnv, where a file operation can be made to fail and whole messages can be compared.
struct RefusedCase {
  const char* name;
  Status::Code code;
  const char* reason;  // part of the message
  // Makes the file in `dir` and returns its path; "" to skip the case.
  std::function<std::string(const TempDir&)> make;
};

// Copies a fixture into `dir`, cut to its first `keep` bytes. A `keep` at or above the file's size
// copies it whole, which is what the default does. A fixture that cannot be read gives "", which
// the calling test takes as a case to skip.
std::string CopyFixture(const TempDir& dir, const std::string& name, size_t keep = SIZE_MAX) {
  auto bytes = ReadFixture(name);
  if (!bytes) return "";
  if (keep < bytes->size()) bytes->resize(keep);
  dir.Write(name, *bytes);
  return dir.File(name);
}

// clang-format off
const RefusedCase kRefused[] = {
  {"Jet 3",        Status::Code::kNotSupported, "Jet 3 (Access 97) files are not supported",
   [](const TempDir& d) { return CopyFixture(d, "v1997-test.mdb"); }},
  {"ACE",          Status::Code::kNotSupported, "Access 2007 and later (ACE) files are not supported",
   [](const TempDir& d) { return CopyFixture(d, "v2007-empty.accdb"); }},
  {"password",     Status::Code::kNotSupported, "protected by a database password",
   [](const TempDir& d) { return CopyFixture(d, "v2000-with-password.mdb"); }},
  {"empty",        Status::Code::kCorruption,   "the file is empty",
   [](const TempDir& d) { d.Write("empty.mdb", {}); return d.File("empty.mdb"); }},
  {"half a page",  Status::Code::kCorruption,   "truncated",
   [](const TempDir& d) { return CopyFixture(d, "v2000-test.mdb", 2000); }},
  {"cut mid-page", Status::Code::kCorruption,   "not a whole number of 4096-byte pages",
   [](const TempDir& d) { return CopyFixture(d, "v2000-test.mdb", 5 * 4096 + 100); }},
  {"garbage",      Status::Code::kCorruption,   "not a Jet database",
   [](const TempDir& d) {
     // Three whole pages, so neither the page-count rule nor the whole-pages rule can be the
     // reason for refusal; only the content is left to object to. The bytes start 3, 10, 17 and
     // repeat after 256.
     std::vector<uint8_t> junk(3 * 4096);
     for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 7 + 3);
     d.Write("junk.mdb", junk);
     return d.File("junk.mdb");
   }},
  {"directory",    Status::Code::kIOError,      "is a directory",
   [](const TempDir& d) { ::mkdir(d.File("dir.mdb").c_str(), 0700); return d.File("dir.mdb"); }},
  {"missing",      Status::Code::kIOError,      "No such file or directory",
   [](const TempDir& d) { return d.File("missing.mdb"); }},
  {"unreadable",   Status::Code::kIOError,      "Permission denied",
   [](const TempDir& d) -> std::string {
     // Root reads any file whatever its mode, so the case cannot be shown as root.
     if (::geteuid() == 0) return "";
     std::string path = CopyFixture(d, "v2000-test.mdb");
     // The mode is taken away only after the copy is written, and only if there is a copy.
     if (!path.empty()) ::chmod(path.c_str(), 0);
     return path;
   }},
};
// clang-format on

TEST(RefusedFiles, GiveTheRightStatusNamingFileAndReason) {
  for (const RefusedCase& c : kRefused) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = c.make(dir);
    // A case without a file is passed over by `continue`, not by skipping the test, so the cases
    // after it still run.
    if (path.empty()) {
      // Being root is tested before the CI check: it excuses this case even under CI, where a
      // missing fixture counts as a failure. The case is recognised by its name, so renaming it in
      // the table means renaming it here.
      if (std::string(c.name) == "unreadable" && ::geteuid() == 0) {
        std::printf(
            "[  NOTE    ] unreadable-file case skipped: running as root, which reads "
            "files whatever their mode\n");
        continue;
      }
      if (InCi()) ADD_FAILURE() << "fixture missing under CI=true";
      std::printf("[  SKIP    ] %s: Access fixtures not found\n", c.name);
      continue;
    }
    std::vector<std::string> names;
    Status list = ListUserTables(path, &names);
    EXPECT_EQ(list.code(), c.code) << list.message();
    EXPECT_NE(list.message().find(path), std::string::npos) << list.message();
    EXPECT_NE(list.message().find(c.reason), std::string::npos) << list.message();

    Table table;
    // ReadTable puts its own prefix before the refusal, so this also checks that the path is not
    // added a second time when the inner message already holds it.
    Status read = ReadTable(path, "Table1", &table);
    EXPECT_EQ(read.code(), c.code) << read.message();
    EXPECT_TRUE(read.message().starts_with("Cannot open table Table1")) << read.message();
    const size_t at = read.message().find(path);
    EXPECT_NE(at, std::string::npos) << read.message();
    // If the path was not found at all, `at` is npos and `at + 1` wraps to 0; the search then
    // starts at the beginning, finds nothing again, and only the check above fails.
    EXPECT_EQ(read.message().find(path, at + 1), std::string::npos) << "named twice";
    EXPECT_NE(read.message().find(c.reason), std::string::npos) << read.message();
  }
}

TEST(RefusedFiles, UnknownTableIsNotFound) {
  REQUIRE_FIXTURES();
  Table table;
  // The file itself is good here, so the status must be NotFound, not one of the codes for a
  // refused file.
  Status s = ReadTable(Fixture("v2000-test.mdb"), "NoSuchTable", &table);
  EXPECT_TRUE(s.IsNotFound()) << s.message();
  EXPECT_NE(s.message().find("NoSuchTable"), std::string::npos);
}

TEST(RefusedFiles, TablesAreFoundCaseInsensitively) {
  REQUIRE_FIXTURES();
  Table table;
  ASSERT_OK(ReadTable(Fixture("v2000-test.mdb"), "tABLE1", &table));
  // The table carries the name as the database spells it, not as the caller asked for it.
  EXPECT_EQ(table.name, "Table1");
  EXPECT_EQ(table.row_count(), 2u);
}

// The same refusals on hand-made headers, so that they hold without the Access fixtures.
TEST(Header, RefusesWhatIsNotAPlainJet4File) {
  struct Case {
    const char* name;
    Status::Code code;
    const char* reason;
    std::function<void(std::vector<uint8_t>&)> damage;
  };
  // Stores `plain` as the file would hold it, XORed with the mask, so that unmasking gives `plain`
  // back. The mask's index 0 belongs to kHeaderMaskedOffset, so `offset` must not lie below that.
  // For example, 0x12 at the first masked byte is stored as 0x12 ^ 0xB5 = 0xA7.
  const auto masked = [](std::vector<uint8_t>& f, size_t offset, uint8_t plain) {
    f[offset] = plain ^ HeaderMask()[offset - kHeaderMaskedOffset];
  };
  // clang-format off
  const Case kCases[] = {
    {"valid",         Status::Code::kOk,           "", [](auto&) {}},
    {"Jet 3 version", Status::Code::kNotSupported, "Jet 3 (Access 97)", [](auto& f) { f[kHeaderVersionOffset] = 0; }},
    {"ACE version",   Status::Code::kNotSupported, "(ACE) files are not supported", [](auto& f) { f[kHeaderVersionOffset] = 3; }},
    {"ACE name",      Status::Code::kNotSupported, "(ACE) files are not supported",
     [](auto& f) { std::memcpy(f.data() + 4, "Standard ACE DB", 15); }},
    {"MSISAM",        Status::Code::kNotSupported, "MSISAM",
     [](auto& f) { std::memcpy(f.data() + 4, "MSISAM Database", 15); }},
    {"first byte",    Status::Code::kCorruption,   "not a Jet database", [](auto& f) { f[0] = 1; }},
    {"engine name",   Status::Code::kCorruption,   "not a Jet database", [](auto& f) { f[5] ^= 0x20; }},
    {"page key",      Status::Code::kNotSupported, "encrypted",
     [&](auto& f) { masked(f, kHeaderDbKeyOffset + 1, 0x12); }},
    {"password",      Status::Code::kNotSupported, "protected by a database password",
     [&](auto& f) { masked(f, kHeaderPasswordOffset, 'p'); }},
    {"last password byte", Status::Code::kNotSupported, "protected by a database password",
     [&](auto& f) { masked(f, kHeaderPasswordOffset + kHeaderPasswordSize - 1, 1); }},
    {"two pages",     Status::Code::kCorruption,   "fewer than the 3 pages", [](auto& f) { f.resize(2 * kPageSize); }},
    {"partial page",  Status::Code::kCorruption,   "not a whole number", [](auto& f) { f.resize(f.size() - 1); }},
    {"empty",         Status::Code::kCorruption,   "the file is empty", [](auto& f) { f.clear(); }},
    {"a few bytes",   Status::Code::kCorruption,   "not a Jet database", [](auto& f) { f.resize(10); }},
  };
  // clang-format on
  DbBuilder b;
  b.AddTable("T", {{"ID", 0x04, 0, true, 0, 0, 4}});
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so one case's damage never reaches the next.
    std::vector<uint8_t> file = b.Build();
    c.damage(file);
    // CheckHeader gets the first page and the file's full size separately. The minimum keeps the
    // range inside files shorter than a page, such as the empty one and the one of 10 bytes. In
    // "two pages" and "partial page" the head is whole and only the size gives the fault away.
    std::vector<uint8_t> head(
        file.begin(), file.begin() + static_cast<ptrdiff_t>(std::min(file.size(), kPageSize)));
    Status s = CheckHeader(head, file.size());
    EXPECT_EQ(s.code(), c.code) << s.message();
    EXPECT_NE(s.message().find(c.reason), std::string::npos) << s.message();
  }
}

// The creation date seeds the password mask: a set date with the matching pattern is no
// password, and the same date without it is one.
TEST(Header, PasswordMaskFollowsTheCreationDate) {
  DbBuilder b;
  std::vector<uint8_t> file = b.Build();
  // The pattern is the whole days as a little-endian 32-bit integer: 44568 is 0xAE18, hence 18 AE
  // 00 00. The fraction .68 plays no part in it.
  const double date = 44568.68;  // pattern 18 AE 00 00
  uint64_t bits;
  std::memcpy(&bits, &date, sizeof bits);
  const auto& mask = HeaderMask();
  for (size_t i = 0; i < 8; ++i) {
    size_t at = kHeaderCreationDateOffset + i;
    // Shifting out the lowest byte first writes the double in little-endian order whatever the
    // host's own order is.
    file[at] = static_cast<uint8_t>(bits >> (8 * i)) ^ mask[at - kHeaderMaskedOffset];
  }
  std::vector<uint8_t> head(file.begin(), file.begin() + kPageSize);
  // The date has changed but the password field is still as Build left it, so it no longer matches
  // the date and reads as a password.
  EXPECT_TRUE(CheckHeader(head, file.size()).IsNotSupported());
  const uint8_t kPattern[4] = {0x18, 0xAE, 0x00, 0x00};
  for (size_t i = 0; i < kHeaderPasswordSize; ++i) {
    size_t at = kHeaderPasswordOffset + i;
    // The four pattern bytes repeat over the whole password field. Changing `head` alone is
    // enough, because CheckHeader sees nothing of `file` but its size.
    head[at] = kPattern[i % 4] ^ mask[at - kHeaderMaskedOffset];
  }
  EXPECT_OK(CheckHeader(head, file.size()));
}

// Jackcess ships the mask as a table; its first bytes are the RC4 output we compute.
TEST(Header, MaskIsTheRc4Keystream) {
  // The tests above mask their bytes with HeaderMask() itself, so a wrong mask could cancel out
  // there; these literal values cannot.
  const auto& mask = HeaderMask();
  EXPECT_EQ(mask[0], 0xB5);
  EXPECT_EQ(mask[1], 0x6F);
  EXPECT_EQ(mask[2], 0x03);
  EXPECT_EQ(mask[3], 0x62);
}

TEST(RefusedFiles, FailingReadsAreIOErrors) {
  DbBuilder b;
  b.AddTable("T", {{"ID", 0x04, 0, true, 0, 0, 4}});
  for (MemEnv::Op op : {MemEnv::Op::kOpen, MemEnv::Op::kRead, MemEnv::Op::kSize}) {
    SCOPED_TRACE(static_cast<int>(op));
    // A new environment per operation, so a failure that was never used up cannot leak into the
    // next round.
    MemEnv env;
    env.PutFile("/mem/t.mdb", b.Build());
    env.FailNext(op);
    Table t;
    Status s = ReadTable("/mem/t.mdb", "T", &t, env);
    EXPECT_TRUE(s.IsIOError()) << s.message();
    EXPECT_NE(s.message().find("/mem/t.mdb"), std::string::npos) << s.message();
    // Reads into the same Table that the failed call was given, so a failed read must not leave it
    // unusable.
    EXPECT_OK(ReadTable("/mem/t.mdb", "T", &t, env));  // the failure was a passing one
  }
}

// Each message names the file once: the file system's errors name it themselves, what the engine
// finds in the file's bytes is named by the engine.
TEST(RefusedFiles, MessagesNameTheFileOnce) {
  DbBuilder b;
  b.AddTable("T", {{"ID", 0x04, 0, true, 0, 0, 4}});
  struct Case {
    const char* name;
    std::vector<uint8_t> file;  // put at /mem/t.mdb unless empty
    std::optional<MemEnv::Op> fail;
    const char* expected;
  };
  // Two forms are expected: "Cannot open table T: ..." when the file system's error already holds
  // the path, and "Cannot open table T in <path>: ..." when the engine has to add it. The single
  // page of 0x7F is also too short to be a database, but the missing Jet header must be what is
  // reported.
  const Case kCases[] = {
      {"missing file",
       {},
       std::nullopt,
       "Cannot open table T: cannot open /mem/t.mdb: No such file or directory"},
      {"failing read", b.Build(), MemEnv::Op::kRead,
       "Cannot open table T: cannot read /mem/t.mdb: injected failure"},
      {"not a database", std::vector<uint8_t>(4096, 0x7F), std::nullopt,
       "Cannot open table T in /mem/t.mdb: not a Jet database (no Jet header at the start of "
       "the file)"},
      {"no such table", b.Build(), std::nullopt,
       "Cannot open table X in /mem/t.mdb: the database has no such table"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    MemEnv env;
    if (!c.file.empty()) env.PutFile("/mem/t.mdb", c.file);
    if (c.fail) env.FailNext(*c.fail);
    Table t;
    // Only the case of this name asks for a table the file lacks; the name here and in the table
    // of cases must stay the same.
    const std::string table = std::string(c.name) == "no such table" ? "X" : "T";
    // The whole message is compared, so a change of wording in the engine has to be repeated in
    // the expected texts.
    EXPECT_EQ(ReadTable("/mem/t.mdb", table, &t, env).message(), c.expected);
  }
}

}  // namespace
}  // namespace quorvane::jet::testing
