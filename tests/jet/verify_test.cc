// The whole-file verify and the index reader under it, on the Access-made fixtures and on
// damaged copies of them (through the in-memory Env, so the fixtures are never written).
#include <algorithm>
#include <string>
#include <vector>

#include "core/data/jet/index.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

constexpr char kPath[] = "/db/test.mdb";

// v2000-test.mdb: Table1 (TDEF 24, rows on data page 27) has the primary key on A (one leaf,
// page 28) and index B (page 26); MSysObjects' ParentIdName is the leaf at page 7.
constexpr uint32_t kPrimaryKeyLeaf = 28;
constexpr uint32_t kIndexBLeaf = 26;
constexpr uint32_t kParentIdNameLeaf = 7;

size_t At(uint32_t page, size_t offset) { return size_t{page} * kPageSize + offset; }
size_t Entry(uint32_t page, size_t offset) { return At(page, kIndexPageEntriesOffset + offset); }
// Where row `slot` of data page `page` starts.
size_t RowStart(const std::vector<uint8_t>& f, uint32_t page, uint16_t slot) {
  const size_t entry = At(page, kDataPageRowTableOffset + 2u * slot);
  return At(page, (f[entry] | (f[entry + 1] << 8)) & kRowOffsetMask);
}

std::vector<std::string> Lines(const VerifyReport& report) {
  std::vector<std::string> lines;
  for (const Finding& f : report.findings) lines.push_back(FormatFinding(f));
  return lines;
}

bool HasLine(const VerifyReport& report, const std::string& part) {
  const std::vector<std::string> lines = Lines(report);
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& l) { return l.find(part) != std::string::npos; });
}

std::string Joined(const VerifyReport& report) {
  std::string s;
  for (const std::string& l : Lines(report)) s += l + "\n";
  return s;
}

TEST(Verify, AccessFixturesAreClean) {
  REQUIRE_FIXTURES();
  for (const char* name : {"v2000-empty.mdb", "v2000-no-password.mdb", "v2000-numeric.mdb",
                           "v2000-test.mdb", "v2003-numeric.mdb"}) {
    SCOPED_TRACE(name);
    VerifyReport report;
    ASSERT_OK(VerifyDatabase(Fixture(name), {}, &report));
    EXPECT_TRUE(report.findings.empty()) << Joined(report);
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
    // Every one of them has the catalog's two indexes at least, with an entry per object.
    EXPECT_GE(report.indexes, 2u);
    EXPECT_GT(report.entries, report.rows / 2);
  }
}

TEST(Verify, RefusesWhatItCannotOpenAsReadTableDoes) {
  REQUIRE_FIXTURES();
  for (const char* name : {"v1997-test.mdb", "v2000-with-password.mdb", "v2007-empty.accdb"}) {
    SCOPED_TRACE(name);
    VerifyReport report;
    Status s = VerifyDatabase(Fixture(name), {}, &report);
    EXPECT_TRUE(s.IsNotSupported()) << s.message();
    EXPECT_NE(s.message().find(Fixture(name)), std::string::npos) << s.message();
  }
}

struct Damage {
  const char* name;
  void (*apply)(std::vector<uint8_t>& file);
  const char* finding;  // part of one finding's line
};

// clang-format off
const Damage kDamages[] = {
  {"a key byte", [](std::vector<uint8_t>& f) { f[Entry(kPrimaryKeyLeaf, 1)] ^= 0x01; },
   "table Table1, index PrimaryKey, page 28: the entry for row 27:1 holds 7f4b01"},
  {"a pointer to a missing row", [](std::vector<uint8_t>& f) { f[Entry(kPrimaryKeyLeaf, 7)] = 5; },
   "index PrimaryKey, page 28: the entry 7f4a0100 points to row 27:5, which is not a row"},
  {"swapped pointers", [](std::vector<uint8_t>& f) {
     std::swap(f[Entry(kIndexBLeaf, 7)], f[Entry(kIndexBLeaf, 23)]); },
   "table Table1, index B, page 26: the entry for row 27:0 holds 7f4c0100"},
  {"a wrong page type", [](std::vector<uint8_t>& f) { f[At(kIndexBLeaf, 0)] = kPageTypeData; },
   "table Table1, index B, page 26: page type is 1, not an index leaf"},
  {"a zeroed leaf", [](std::vector<uint8_t>& f) {
     std::fill_n(f.begin() + static_cast<ptrdiff_t>(At(kPrimaryKeyLeaf, 0)), kPageSize, 0); },
   "table Table1, index PrimaryKey, page 28: page type is 0"},
  {"a primary-key entry removed", [](std::vector<uint8_t>& f) {
     // The second entry ends at bit 22; without the bit the page holds the first one only.
     f[At(kPrimaryKeyLeaf, kIndexPageBitmapOffset + 22 / 8)] &= static_cast<uint8_t>(~(1u << (22 % 8))); },
   "table Table1, index PrimaryKey: row 27:0 has no entry"},
  {"a duplicated primary-key entry", [](std::vector<uint8_t>& f) {
     // The second entry points to the first one's row: one row twice, the other not at all.
     f[Entry(kPrimaryKeyLeaf, 21)] = 1; },
   "index PrimaryKey, page 28: row 27:1 has more than one entry"},
  {"a damaged MSysObjects index", [](std::vector<uint8_t>& f) {
     f[Entry(kParentIdNameLeaf, 6)] ^= 0x01; },
   "table MSysObjects, index ParentIdName, page 7: the entry for row 14:16 holds"},
  {"an index page marked free", [](std::vector<uint8_t>& f) {
     // Page 1, row 0 is the global map: an inline map from page 0; page 28 is bit 28.
     const size_t row = RowStart(f, 1, 0);
     f[row + 5 + kPrimaryKeyLeaf / 8] |= static_cast<uint8_t>(1u << (kPrimaryKeyLeaf % 8)); },
   "page 28: the page (Table1 index PrimaryKey) is marked free in the global page map"},
};
// clang-format on

TEST(Verify, FindsEachKindOfIndexDamage) {
  REQUIRE_FIXTURES();
  const std::vector<uint8_t> clean = ReadFixture("v2000-test.mdb").value();
  for (const Damage& d : kDamages) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> bytes = clean;
    d.apply(bytes);
    MemEnv env;
    env.PutFile(kPath, bytes);
    VerifyReport report;
    ASSERT_OK(VerifyDatabase(kPath, {}, &report, env));
    EXPECT_TRUE(HasLine(report, d.finding)) << Joined(report);
  }
}

TEST(Verify, ChecksOnlyTheTablesAskedFor) {
  REQUIRE_FIXTURES();
  std::vector<uint8_t> bytes = ReadFixture("v2000-test.mdb").value();
  kDamages[0].apply(bytes);  // Table1's primary key
  kDamages[7].apply(bytes);  // MSysObjects' ParentIdName
  MemEnv env;
  env.PutFile(kPath, bytes);
  VerifyReport report;
  ASSERT_OK(VerifyDatabase(kPath, {{"table1"}}, &report, env));
  EXPECT_EQ(report.tables, 1u);
  EXPECT_TRUE(HasLine(report, "table Table1, index PrimaryKey")) << Joined(report);
  EXPECT_FALSE(HasLine(report, "MSysObjects")) << Joined(report);
}

TEST(Verify, NeverCrashesOnFlippedIndexBytes) {
  REQUIRE_FIXTURES();
  const std::vector<uint8_t> clean = ReadFixture("v2000-test.mdb").value();
  // The header, the bitmap and the first entries of two leaves, every byte flipped in turn.
  for (uint32_t page : {kPrimaryKeyLeaf, kParentIdNameLeaf}) {
    for (size_t offset = 0; offset < kIndexPageEntriesOffset + 64; ++offset) {
      SCOPED_TRACE(std::to_string(page) + "+" + std::to_string(offset));
      std::vector<uint8_t> bytes = clean;
      bytes[At(page, offset)] ^= 0x80;
      MemEnv env;
      env.PutFile(kPath, std::move(bytes));
      VerifyReport report;
      EXPECT_OK(VerifyDatabase(kPath, {}, &report, env));
    }
  }
}

TEST(IndexPage, DecodesAnAccessLeaf) {
  REQUIRE_FIXTURES();
  const std::vector<uint8_t> file = ReadFixture("v2000-test.mdb").value();
  IndexPageView view;
  ASSERT_OK(DecodeIndexPage(std::span(file).subspan(At(kPrimaryKeyLeaf, 0), kPageSize), &view));
  EXPECT_EQ(view.type, kPageTypeIndexLeaf);
  EXPECT_EQ(view.owner, 24u);
  EXPECT_EQ(view.free_space, kIndexPageEntryArea - view.used);
  ASSERT_EQ(view.entries.size(), 2u);
  // "a" and "abcdefg", each pointing to data page 27 (0x1b).
  EXPECT_EQ(view.entries[0], (std::vector<uint8_t>{0x7f, 0x4a, 0x01, 0x00, 0x00, 0x00, 0x1b, 0x01}));
  EXPECT_EQ(view.entries[1].size(), 14u);
}

TEST(IndexPage, RejectsPagesThatCannotHoldEntries) {
  struct Case {
    const char* name;
    void (*damage)(std::vector<uint8_t>& page);
    const char* message;
  };
  // A node page of two entries, built by hand: key 7f01 and 7f02, row 5:0 and 5:1, children 9
  // and 10.
  std::vector<uint8_t> base(kPageSize, 0);
  base[0] = kPageTypeIndexNode;
  base[1] = 1;
  const uint8_t entries[] = {0x7f, 0x01, 0, 0, 5, 0, 0, 0, 0, 9,
                             0x7f, 0x02, 0, 0, 5, 1, 0, 0, 0, 10};
  std::copy(std::begin(entries), std::end(entries), base.begin() + kIndexPageEntriesOffset);
  base[kIndexPageBitmapOffset + 10 / 8] |= 1u << (10 % 8);
  base[kIndexPageBitmapOffset + 20 / 8] |= 1u << (20 % 8);
  IndexPageView good;
  ASSERT_OK(DecodeIndexPage(base, &good));
  ASSERT_EQ(good.entries.size(), 2u);
  EXPECT_EQ(good.used, 20u);
  // clang-format off
  const Case kCases[] = {
    {"a data page",           [](std::vector<uint8_t>& p) { p[0] = kPageTypeData; }, "page type is 1"},
    {"a usage bitmap page",   [](std::vector<uint8_t>& p) { p[0] = kPageTypeUsageBitmap; }, "page type is 5"},
    {"prefix past the first entry", [](std::vector<uint8_t>& p) {
       p[kIndexPagePrefixLengthOffset] = 11; }, "prefix length 11"},
    {"an entry too short for its pointers", [](std::vector<uint8_t>& p) {
       p[kIndexPageBitmapOffset + 1] |= 1u << 0; }, "too short"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> page = base;
    c.damage(page);
    IndexPageView view;
    Status s = DecodeIndexPage(page, &view);
    EXPECT_TRUE(s.IsCorruption());
    EXPECT_NE(s.message().find(c.message), std::string::npos) << s.message();
  }
}

}  // namespace
}  // namespace quorvane::jet::testing
