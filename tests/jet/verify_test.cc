// The whole-file verify and the index reader under it, on the Access-made fixtures and on
// damaged copies of them (through the in-memory Env, so the fixtures are never written).
#include <algorithm>
#include <string>
#include <vector>

#include "core/data/jet/index.h"
#include "core/data/jet/index_format.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/mem_env.h"
#include "core/data/jet/page_file.h"
#include "core/data/jet/table_definition.h"
#include "index_damages.h"
#include "test_support.h"

namespace quorvane::jet::testing {
namespace {

constexpr char kPath[] = "/db/test.mdb";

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
    // front() runs only when the expectation fails, that is when there is a note to show.
    EXPECT_TRUE(report.notes.empty()) << report.notes.front();
    // Every one of them has the catalog's two indexes at least, with an entry per object.
    EXPECT_GE(report.indexes, 2u);
    // The division rounds down: 5 rows ask for more than 2 entries, so 3 or more, and a report
    // with no rows still needs one entry.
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

// A reference-style map's slot that is negative as a signed number names no page: unused, as
// Jackcess reads it, like a slot of 0.
TEST(Verify, ANegativeMapSlotIsUnused) {
  REQUIRE_FIXTURES();
  std::vector<uint8_t> bytes = ReadFixture("v2000-test.mdb").value();
  // The global map is row 0 of page 1, to the page's end: made a reference map of unused slots.
  const size_t start = RowStart(bytes, 1, 0);
  // The zeroes run up to the first byte of page 2, so every slot of the map starts out as 0, which
  // names no page.
  std::fill(bytes.begin() + static_cast<ptrdiff_t>(start),
            bytes.begin() + static_cast<ptrdiff_t>(At(2, 0)), uint8_t{0});
  bytes[start] = kUsageMapReference;
  for (const uint32_t slot : {0xFFFFFF80u, 0x80000000u}) {
    SCOPED_TRACE(slot);
    // Writes the slot low byte first, so 0xFFFFFF80 becomes 80 ff ff ff. Offset 5 skips the type
    // byte and the first slot of four bytes, which stays 0. All four bytes are overwritten in each
    // round, so nothing of the earlier value is left.
    for (int b = 0; b < 4; ++b)
      bytes[start + 5 + static_cast<size_t>(b)] = uint8_t(slot >> (8 * b));
    MemEnv env;
    env.PutFile(kPath, bytes);
    VerifyReport report;
    ASSERT_OK(VerifyDatabase(kPath, {}, &report, env));
    EXPECT_TRUE(report.findings.empty()) << Joined(report);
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
  // The name is given in lower case and the finding below says Table1, so the lookup must ignore
  // case and the report must use the spelling in the file.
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
      // Flips the top bit alone: 0x01 becomes 0x81 and 0x7f becomes 0xff, so a small length or
      // offset turns large.
      bytes[At(page, offset)] ^= 0x80;
      MemEnv env;
      env.PutFile(kPath, std::move(bytes));
      VerifyReport report;
      // Damage must come back as findings with an OK status, not as an error. Which findings a
      // flip gives is not checked here.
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
  EXPECT_EQ(view.entries[0],
            (std::vector<uint8_t>{0x7f, 0x4a, 0x01, 0x00, 0x00, 0x00, 0x1b, 0x01}));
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
  // A set bit marks the offset just past an entry, lowest bit first. The entries end at 10 and 20,
  // which gives byte 1 bit 2 and byte 2 bit 4.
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
       // The first entry is 10 bytes long, so 11 is the smallest prefix that it cannot supply.
       p[kIndexPagePrefixLengthOffset] = 11; }, "prefix length 11"},
    {"an entry too short for its pointers", [](std::vector<uint8_t>& p) {
       // Bit 8 adds an entry end inside the first entry, cutting its 10 bytes into 8 and 2. A node
       // entry needs 4 bytes for the row and 4 for the child besides its key, which neither piece
       // has room for.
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

namespace quorvane::jet::testing {
namespace {

// Hand-made trees over a file of index pages only, for the node-page rules that no Access
// fixture shows (every fixture index is a single leaf).
class IndexWalk : public ::testing::Test {
 public:
  static constexpr uint32_t kOwner = 2;
  static constexpr uint32_t kPages = 8;

  IndexWalk() : file_(size_t{kPages} * kPageSize, 0) {}

  // Leaf entry: key 7f <k>, row 20:<k>.
  static std::vector<uint8_t> LeafEntry(uint8_t k) { return {0x7f, k, 0, 0, 20, k}; }
  // k must be the key of the last leaf entry under child, as the walk compares the two. Only the
  // low byte of child is stored, so it must stay below 256.
  static std::vector<uint8_t> NodeEntry(uint8_t k, uint32_t child) {
    // The leaf entry's bytes, then the child page (big-endian). Written out whole: g++ 12 warns
    // of a bound it imagines when a braced list is inserted at the end of a vector.
    return {0x7f, k, 0, 0, 20, k, 0, 0, 0, static_cast<uint8_t>(child)};
  }

  // Fills in the header, the entries and the bitmap of entry ends. Bitmap bits are added and not
  // cleared, so a second Put on the same page needs entries of the same lengths and no fewer of
  // them; with fewer, the old bits would still mark entries. The prefix length is not written and
  // stays 0 from the zeroed file, so every entry is stored whole.
  void Put(uint32_t number, uint8_t type, uint32_t prev, uint32_t next, uint32_t tail,
           const std::vector<std::vector<uint8_t>>& entries) {
    uint8_t* p = file_.data() + size_t{number} * kPageSize;
    p[0] = type;
    p[1] = 1;
    const auto put32 = [&](size_t at, uint32_t v) {
      for (size_t i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
    };
    put32(kIndexPageOwnerOffset, kOwner);
    put32(kIndexPagePrevOffset, prev);
    put32(kIndexPageNextOffset, next);
    put32(kIndexPageTailOffset, tail);
    size_t used = 0;
    for (const std::vector<uint8_t>& e : entries) {
      std::copy(e.begin(), e.end(), p + kIndexPageEntriesOffset + used);
      used += e.size();
      // used already counts this entry, so the bit marks its end. Two leaf entries of 6 bytes set
      // bits 6 and 12, that is byte 0 bit 6 and byte 1 bit 4.
      p[kIndexPageBitmapOffset + used / 8] |= static_cast<uint8_t>(1u << (used % 8));
    }
    const auto free_space = static_cast<uint16_t>(kIndexPageEntryArea - used);
    p[kIndexPageFreeSpaceOffset] = static_cast<uint8_t>(free_space);
    p[kIndexPageFreeSpaceOffset + 1] = static_cast<uint8_t>(free_space >> 8);
  }

  // A root node at page 3 over leaves 4 (keys 1, 2) and 5 (keys 3, 4).
  void PutTwoLevelTree() {
    // Keys 2 and 4 are the last ones of leaves 4 and 5: a node entry repeats the last entry of its
    // child.
    Put(3, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(2, 4), NodeEntry(4, 5)});
    Put(4, kPageTypeIndexLeaf, 0, 5, 0, {LeafEntry(1), LeafEntry(2)});
    Put(5, kPageTypeIndexLeaf, 4, 0, 0, {LeafEntry(3), LeafEntry(4)});
  }

  // The problems the walk reports, each as "PAGE: problem".
  std::vector<std::string> Walk(std::vector<IndexEntry>* entries) {
    MemEnv env;
    env.PutFile(kPath, file_);
    std::unique_ptr<File> f;
    EXPECT_OK(env.OpenForRead(kPath, &f));
    const std::unique_ptr<PageFile> pages = PageFile::Open(f.get(), file_.size());
    TableDefinition d;
    d.page = kOwner;
    RealIndex index;
    // Each tree built with Put must have its root at page 3, as the walk starts there.
    index.root_page = 3;
    std::vector<std::string> problems;
    WalkIndex(*pages, d, index, nullptr, entries, [&](uint32_t page, const std::string& p) {
      problems.push_back(std::to_string(page) + ": " + p);
    });
    return problems;
  }

 protected:
  std::vector<uint8_t> file_;
};

// LeafEntry uses k as both key and slot, so the slots show the key order in which the walk gave
// the entries.
std::vector<uint16_t> Slots(const std::vector<IndexEntry>& entries) {
  std::vector<uint16_t> slots;
  for (const IndexEntry& e : entries) slots.push_back(e.row.slot);
  return slots;
}

TEST_F(IndexWalk, TwoLevelTreeYieldsItsLeavesInOrder) {
  PutTwoLevelTree();
  std::vector<IndexEntry> entries;
  EXPECT_EQ(Walk(&entries), std::vector<std::string>{});
  EXPECT_EQ(Slots(entries), (std::vector<uint16_t>{1, 2, 3, 4}));
  EXPECT_EQ(entries[2].leaf_page, 5u);
}

TEST_F(IndexWalk, TailChildComesAfterTheEntries) {
  // No node entry names leaf 5; the tail field is the only way down to it from the root.
  Put(3, kPageTypeIndexNode, 0, 0, 5, {NodeEntry(2, 4)});
  Put(4, kPageTypeIndexLeaf, 0, 5, 0, {LeafEntry(1), LeafEntry(2)});
  Put(5, kPageTypeIndexLeaf, 4, 0, 0, {LeafEntry(3), LeafEntry(4)});
  std::vector<IndexEntry> entries;
  EXPECT_EQ(Walk(&entries), std::vector<std::string>{});
  EXPECT_EQ(Slots(entries), (std::vector<uint16_t>{1, 2, 3, 4}));
}

TEST_F(IndexWalk, ReportsBrokenTrees) {
  struct Case {
    const char* name;
    void (*damage)(IndexWalk& t);
    const char* problem;
  };
  // clang-format off
  const Case kCases[] = {
    {"a node that is its own child", [](IndexWalk& t) {
       t.Put(3, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(2, 3), NodeEntry(4, 5)}); },
     "3: the page is reached twice in the index tree"},
    {"two nodes that point to each other", [](IndexWalk& t) {
       // The walk goes from 3 to 6 and back to 3, so the repeat is reported on page 3 although the
       // entry that causes it stands on page 6.
       t.Put(6, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(2, 3)});
       t.Put(3, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(2, 6), NodeEntry(4, 5)}); },
     "3: the page is reached twice in the index tree"},
    {"a node entry that is not its child's last", [](IndexWalk& t) {
       // The expected text is hex: 7f 01 00 00, then 14 for the row's page 20 and 01 for its slot,
       // whose last digit is left off here. The right entry would hold key 2, the last of leaf 4.
       t.Put(3, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(1, 4), NodeEntry(4, 5)}); },
     "3: the node entry for child page 4 holds 7f010000140"},
    {"a broken next link", [](IndexWalk& t) {
       t.Put(4, kPageTypeIndexLeaf, 0, 6, 0, {LeafEntry(1), LeafEntry(2)}); },
     "4: the next-page field says 6, the tree gives 5"},
    {"a broken previous link", [](IndexWalk& t) {
       t.Put(5, kPageTypeIndexLeaf, 0, 0, 0, {LeafEntry(3), LeafEntry(4)}); },
     "5: the previous-page field says 0, the tree gives 4"},
    {"a child beyond the file", [](IndexWalk& t) {
       t.Put(3, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(2, 4), NodeEntry(4, 200)}); },
     "200: the index tree points to page 200, which is not in the file"},
    {"entries out of order", [](IndexWalk& t) {
       // Entries count from 0, so entry 1 is the second one, key 3 after key 4. The root's entry
       // for page 5 no longer matches that leaf's last entry either, so this is not the only rule
       // broken.
       t.Put(5, kPageTypeIndexLeaf, 4, 0, 0, {LeafEntry(4), LeafEntry(3)}); },
     "5: entry 1 (row 20:3) does not sort after the one before it"},
    {"a leaf with a tail", [](IndexWalk& t) {
       t.Put(5, kPageTypeIndexLeaf, 4, 0, 4, {LeafEntry(3), LeafEntry(4)}); },
     "5: the leaf names a tail page"},
    {"leaves at two depths", [](IndexWalk& t) {
       // Leaf 4 hangs directly below the root, while leaf 5 now has node 6 in between. Keys and
       // sibling links still agree, so the depth is the only thing wrong.
       t.Put(6, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(4, 5)});
       t.Put(3, kPageTypeIndexNode, 0, 0, 0, {NodeEntry(2, 4), NodeEntry(4, 6)}); },
     "5: the leaf lies at another depth than the others"},
  };
  // clang-format on
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Clears what the case before left, such as its page 6 or its bitmap bits. The damage must
    // come after the valid tree is built, as it overwrites pages of it.
    file_.assign(file_.size(), 0);
    PutTwoLevelTree();
    c.damage(*this);
    std::vector<IndexEntry> entries;
    const std::vector<std::string> problems = Walk(&entries);
    EXPECT_TRUE(std::any_of(problems.begin(), problems.end(), [&](const std::string& p) {
      // find must return 0, so the page number and the start of the text are fixed while the rest
      // of the line is free.
      return p.find(c.problem) == 0;
    })) << ::testing::PrintToString(problems);
  }
}

}  // namespace
}  // namespace quorvane::jet::testing
