// `quorvane-db verify` beside jackcess-check, the strict reader on Jackcess: both find every
// Access-made fixture and every created file clean, and both find each kind of index damage;
// `check` reports verify's findings for the three tables the program reads.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "core/data/jet/header.h"
#include "core/data/jet/index.h"
#include "core/data/jet/jet.h"
#include "core/data/jet/table_definition.h"
#include "index_damages.h"
#include "process.h"
#include "tests/support/status.h"

namespace quorvane::db::testing {
namespace {

using nlohmann::json;

// The closing words of verify's and check's last line for a damaged file. Tests compare this text
// character by character with what the tool prints, so a change of wording in the tool has to be
// made here as well.
std::string Advice(const std::string& mdb) {
  return "; rebuild a Tessaly database with 'quorvane-db export " + mdb +
         " > tessaly.json', then 'quorvane-db create tessaly.json " + mdb + "'";
}

// The do/while makes the macro one statement that takes a semicolon, even under an unbraced if.
// The message is joined from adjacent literals, so QUORVANE_JACKCESS_CHECK must itself expand to a
// string literal.
#define REQUIRE_JACKCESS()                                                              \
  do {                                                                                  \
    if (!HaveJackcess())                                                                \
      QUORVANE_SKIP_OR_FAIL("no jackcess-check (or java) at " QUORVANE_JACKCESS_CHECK); \
  } while (false)

// Binary mode keeps carriage returns and zero bytes as they are, and the `{}` is the end-of-stream
// iterator. A file that does not open gives an empty vector, so callers that index into the result
// depend on the file being there.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}
// Opening for output truncates, so a damaged file from an earlier round at the same path is
// replaced whole. The stream closes when the function returns, which puts the bytes on disk before
// the tool is run on them.
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Both readers' verdicts on a file that must be clean.
void ExpectCleanForBoth(const std::string& mdb) {
  // The checks here are EXPECTs and not ASSERTs, so that when one reader complains the other is
  // still run and both outputs are in the log.
  const ProcessResult ours = Db({"verify", mdb});
  EXPECT_EQ(ours.exit_code, 0) << ours.out << ours.err;
  EXPECT_TRUE(ours.out.starts_with(mdb + ": OK, ")) << ours.out;
  const ProcessResult check = Jackcess({"check", mdb, "--system"});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  // A second Jackcess run is needed because `check` does not cover the page bookkeeping that
  // `maps` looks at.
  const ProcessResult maps = Jackcess({"maps", mdb});
  EXPECT_EQ(maps.exit_code, 0) << maps.out << maps.err;
}

// An alias of the fixture under its own name, which groups these tests as ToolVerify in gtest's
// output and filters.
class ToolVerify : public ToolTest {};

TEST_F(ToolVerify, AccessFixturesAreCleanForBothReaders) {
  REQUIRE_JACKCESS();
  std::vector<std::string> files;
  // With an error_code the iterator does not throw on a missing directory but starts at its end,
  // so `files` stays empty and the skip below handles that case too.
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(QUORVANE_ACCESS_FIXTURES, ec)) {
    if (e.path().extension() == ".mdb") files.push_back(e.path().string());
  }
  // Without this, an empty directory would run the loop zero times and the test would pass having
  // checked nothing.
  if (files.empty()) QUORVANE_SKIP_OR_FAIL("no Access fixtures in " QUORVANE_ACCESS_FIXTURES);
  for (const std::string& mdb : files) {
    SCOPED_TRACE(mdb);
    // Jet 3 and password-protected files are refused as every other command refuses them.
    if (mdb.ends_with("v1997-test.mdb") || mdb.ends_with("v2000-with-password.mdb")) {
      // A refusal has the same exit code as damage, 1, so the test also looks for the file's name
      // on standard error, where refusals go; findings go to standard output.
      const ProcessResult refused = Db({"verify", mdb});
      EXPECT_EQ(refused.exit_code, 1);
      EXPECT_NE(refused.err.find(mdb), std::string::npos) << refused.err;
      continue;
    }
    ExpectCleanForBoth(mdb);
  }
}

TEST_F(ToolVerify, CreatedFilesAreCleanForBothReaders) {
  REQUIRE_JACKCESS();
  // Large lists make the tables span many pages, which exercises the page maps as well as the
  // rows.
  json big = json::parse(R"({"agreement": "A", "accepted": true, "ads": [], "rooms": []})");
  // The seconds run from 1 to 90 and start again: i = 0 gives 1, i = 89 gives 90, i = 90 gives 1.
  for (int i = 0; i < 30000; ++i)
    big["ads"].push_back(
        {{"url", "https://ads.example/" + std::to_string(i)}, {"seconds", 1 + i % 90}});
  for (int i = 0; i < 100000; ++i)
    big["rooms"].push_back({{"name", "Room " + std::to_string(i)},
                            {"url", "https://chat.example/r/" + std::to_string(i)}});
  // Texts at the edges: a long memo with Latin-1, Chinese and a character that takes two UTF-16
  // units, and a room name of 5 + 250 = 255 units, the largest size a text column can have. In the
  // nested braces nlohmann makes an object of a list of pairs that start with a text and an array
  // of other lists; the extra braces around the one ad and the one room keep these members arrays.
  const std::string long_text(3000, 'x');
  const json texts = {{"agreement", long_text + " \u00e9\u00e8 \u4e2d\u6587 \U0001F600"},
                      {"accepted", false},
                      {"ads", {{{"url", "https://\u00e9.example/\u4e2d"}, {"seconds", 5}}}},
                      {"rooms",
                       {{{"name", "Caf\u00e9 " + std::string(250, 'r')},
                         {"url", "http://chat.example/" + std::string(200, 'u')}}}}};
  // One row has a value in each column, with negative numbers among them, and the other has nulls.
  // The yes/no column has false in that second row because a description may not give null for a
  // yes/no value.
  const json every = json::parse(R"({"tables": [{"name": "Every", "columns": [
      {"name": "T", "type": "text", "size": 20}, {"name": "M", "type": "memo"},
      {"name": "B", "type": "boolean"}, {"name": "Y", "type": "byte"},
      {"name": "I", "type": "integer"}, {"name": "L", "type": "long"},
      {"name": "S", "type": "single"}, {"name": "D", "type": "double"},
      {"name": "C", "type": "currency"}, {"name": "W", "type": "datetime"}],
    "rows": [["a", "m", true, 1, -2, 3, 1.5, -2.25, "12.3400", "2026-12-18T10:20:30"],
             [null, null, false, null, null, null, null, null, null, null]]}]})");
  // The README's worked example, and the sample the program starts with.
  const std::string readme = R"({"agreement": "Be kind in the rooms.\r\nThe ads pay for them.",
   "accepted": false,
   "ads": [{"url": "https://ads.example.com/spring.html", "seconds": 10},
           {"url": "https://ads.example.com/summer.html", "seconds": 8}],
   "rooms": [{"name": "The Lobby", "url": "https://chat.example.com/lobby"},
             {"name": "Reading Garden", "url": "https://chat.example.com/garden"}]})";
  const std::string sample = ReadText(QUORVANE_SOURCE_DIR "/data/sample-database.json");
  // A text index over 100 000 rows takes a tree of several levels; non-Latin-1 names too.
  json indexed = json::parse(R"({"tables": [{"name": "Rooms", "columns": [
      {"name": "Name", "type": "text", "size": 60}, {"name": "N", "type": "long"}],
    "indexes": [{"name": "PrimaryKey", "columns": ["N"], "primary": true, "unique": true},
                {"name": "ByName", "columns": ["Name"]}], "rows": []}]})");
  for (int i = 0; i < 100000; ++i) {
    indexed["tables"][0]["rows"].push_back(
        {"Room " + std::to_string(i % 9973) + (i % 3 == 0 ? " \u0416\u4e2d" : " caf\u00e9"), i});
  }
  // The struct owns its descriptions as strings because the dump() results are temporaries. The
  // name is passed to Create and also labels a failure.
  const struct {
    const char* name;
    std::string description;
  } kFiles[] = {{"readme", readme},
                {"sample", sample},
                {"texts", texts.dump()},
                {"every", every.dump()},
                {"big", big.dump()}};
  for (const auto& f : kFiles) {
    SCOPED_TRACE(f.name);
    ExpectCleanForBoth(Create(f.name, f.description));
  }
}

// Applies the shared list of damages one at a time to a clean Access file and expects both readers
// to object. The text in `d.finding` ties a damage to the message verify must give for it, so a
// new damage needs its finding beside it.
TEST_F(ToolVerify, EachIndexDamageIsFoundByBothReaders) {
  REQUIRE_JACKCESS();
  const std::string fixture = QUORVANE_ACCESS_FIXTURES "/v2000-test.mdb";
  if (!FileExists(fixture)) QUORVANE_SKIP_OR_FAIL("no Access fixture " + fixture);
  const std::vector<uint8_t> clean = ReadBytes(fixture);
  for (const jet::testing::Damage& d : jet::testing::kDamages) {
    SCOPED_TRACE(d.name);
    // A fresh copy for each round, since damages that piled up would let one finding hide the lack
    // of another.
    std::vector<uint8_t> bytes = clean;
    d.apply(bytes);
    const std::string mdb = Path("damaged.mdb");
    WriteBytes(mdb, bytes);

    const ProcessResult ours = Db({"verify", mdb});
    EXPECT_EQ(ours.exit_code, 1) << ours.out << ours.err;
    EXPECT_NE(ours.out.find(mdb + ": "), std::string::npos) << ours.out;
    EXPECT_NE(ours.out.find(d.finding), std::string::npos) << ours.out;
    const std::vector<std::string> lines = Lines(ours.out);
    // An ASSERT, because back() on an empty vector is undefined.
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with(mdb + ": ")) << lines.back();
    // Without a plural s, so that "1 problem" and "12 problems" both match.
    EXPECT_NE(lines.back().find(" problem"), std::string::npos) << lines.back();
    EXPECT_TRUE(lines.back().ends_with(Advice(mdb))) << lines.back();

    // jackcess-check reports it as a problem (exit 1) or cannot open the file at all (exit
    // 2: a damaged catalog index); page bookkeeping is its `maps` mode.
    const ProcessResult check = Jackcess({"check", mdb, "--system"});
    const ProcessResult maps = Jackcess({"maps", mdb});
    // Either Jackcess mode may be the one that notices: damage to an index shows in `check`,
    // damage to the page maps in `maps`.
    EXPECT_TRUE(check.exit_code == 1 || check.exit_code == 2 || maps.exit_code == 1)
        << check.out << check.err << maps.out;
  }
}

// Damages page bookkeeping that reading the rows does not touch, then expects `check` to fail with
// the same finding that `verify` gives. This shows that `check` does more than read the three
// tables.
TEST_F(ToolVerify, CheckReportsVerifyFindingsForTheProgramsTables) {
  const std::string mdb = Create("db", R"({"agreement": "A", "accepted": false,
      "ads": [{"url": "u", "seconds": 3}], "rooms": [{"name": "n", "url": "u"}]})");
  jet::Table rooms, cksum;
  // ASSERTs, since the definition pages read here become file offsets below, and a wrong one would
  // damage some other part of the file.
  ASSERT_OK(jet::ReadTable(mdb, "ROOMS", &rooms));
  ASSERT_OK(jet::ReadTable(mdb, "CKSUM", &cksum));
  // ROOMS's free-space map pointer now names CKSUM's owned-pages map: a page of CKSUM is
  // listed as one where ROOMS may put rows. Reading ROOMS does not use that map.
  std::vector<uint8_t> bytes = ReadBytes(mdb);
  // Page n starts at byte n * kPageSize. Widening to size_t first keeps the product from wrapping
  // in 32 bits.
  const size_t rooms_tdef = size_t{rooms.definition_page} * jet::kPageSize;
  const size_t cksum_tdef = size_t{cksum.definition_page} * jet::kPageSize;
  // Copies the 4-byte pointer alone and leaves the maps as they are, so afterwards ROOMS's
  // free-space pointer and CKSUM's owned-pages pointer name the same map.
  std::copy_n(bytes.begin() + static_cast<ptrdiff_t>(cksum_tdef + jet::kTdefOwnedMapOffset), 4,
              bytes.begin() + static_cast<ptrdiff_t>(rooms_tdef + jet::kTdefFreeMapOffset));
  WriteBytes(mdb, bytes);

  const ProcessResult check = Db({"check", mdb});
  EXPECT_EQ(check.exit_code, 1);
  const std::vector<std::string> lines = Lines(check.out);
  // One finding and the closing line. The ASSERT guards the two subscripts below.
  ASSERT_EQ(lines.size(), 2u) << check.out;
  EXPECT_TRUE(lines[0].starts_with("table ROOMS, page ")) << lines[0];
  EXPECT_TRUE(
      lines[0].ends_with(": the free-space map lists the page but the owned-pages map "
                         "does not"))
      << lines[0];
  // `check` closes with "damaged" where `verify` gives a count of problems, but the advice after
  // it is the same.
  EXPECT_EQ(lines[1], mdb + ": damaged" + Advice(mdb));
  const ProcessResult verify = Db({"verify", mdb});
  EXPECT_EQ(verify.exit_code, 1);
  // verify puts the path before a finding and check does not; the rest of the line must be equal.
  EXPECT_EQ(Lines(verify.out)[0], mdb + ": " + lines[0]);
}

// A damaged index gives a problem per entry: at most 10 lines of each kind (the text without its
// numbers) in each index, then one line with how many more; the closing count is of problems.
TEST_F(ToolVerify, ManyProblemsGiveBoundedLinesAndAreAllCounted) {
  json rows = json::array();
  // 7919 and 20000 have no common factor, so i * 7919 % 20000 takes each value from 0 to 19999
  // once: the names are distinct but arrive out of order. The largest product, 158372081, fits an
  // int. The inner braces start with a number, so nlohmann makes them an array, as a row must be.
  for (int i = 0; i < 20000; ++i) rows.push_back({i, "name" + std::to_string(i * 7919 % 20000)});
  const json d = {
      {"tables",
       {{{"name", "People"},
         {"columns",
          {{{"name", "K"}, {"type", "long"}}, {{"name", "S"}, {"type", "text"}, {"size", 20}}}},
         {"indexes",
          {{{"name", "PrimaryKey"}, {"columns", {"K"}}, {"primary", true}},
           {{"name", "ByS"}, {"columns", {"S"}}}}},
         {"rows", rows}}}}};
  const std::vector<uint8_t> clean = ReadBytes(Create("people", d.dump()));
  std::vector<uint32_t> leaves;
  // Finds index leaves by the type in a page's first byte, whichever table or index they belong
  // to, so the second case below damages the leaves of the whole file.
  for (uint32_t p = 0; p < clean.size() / jet::kPageSize; ++p) {
    if (clean[size_t{p} * jet::kPageSize] == jet::kPageTypeIndexLeaf) leaves.push_back(p);
  }
  // Makes sure the index is spread over enough leaves for the middle one to exist and for the
  // expected numbers of problems to be reachable.
  ASSERT_GT(leaves.size(), 20u);
  // `from` and `to` are offsets within a page, the end not included: 1536 to 2048 is 512 bytes,
  // 1024 to 3072 is 2048. `at_least` is a lower bound, as the exact number depends on how the
  // entries fall on the pages.
  const struct {
    const char* name;
    std::vector<uint32_t> pages;
    size_t from, to;  // the bytes of each page zeroed
    size_t at_least;  // problems
  } kCases[] = {
      {"one leaf, 512 bytes in the middle", {leaves[leaves.size() / 2]}, 1536, 2048, 100},
      {"every leaf, half of it", leaves, 1024, 3072, 50000},
  };
  // Captures a summary line's scope, its count and its kind. A line that does not match is taken
  // as a single problem.
  const std::regex more(R"(^(.*): (\d+) more problems of the kind: (.*)$)");
  // Any run of letters and digits with a digit in it, so that "12", "name42" and a hexadecimal key
  // such as "7f0a" all turn into N. Lines that differ in such words alone then share a kind, which
  // has to agree with how the tool groups them.
  const std::regex numbered(R"([0-9A-Za-z]*[0-9][0-9A-Za-z]*)");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = clean;
    for (uint32_t p : c.pages) {
      for (size_t at = jet::testing::At(p, c.from); at < jet::testing::At(p, c.to); ++at)
        bytes[at] = 0;
    }
    const std::string mdb = Path("damaged.mdb");
    WriteBytes(mdb, bytes);
    const ProcessResult run = Db({"verify", mdb});
    EXPECT_EQ(run.exit_code, 1) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 2u) << run.out;
    const std::string summary = lines.back();
    // The closing line is taken off so that the loop below sees problems and summaries alone.
    lines.pop_back();
    // The bound on output holds even for the case with at least 50000 problems.
    EXPECT_LT(lines.size(), 200u);
    // Lines of each kind in each index: a line's scope and kind, its page left out.
    std::map<std::string, size_t> shown, summed;
    size_t problems = 0;
    for (const std::string& line : lines) {
      std::smatch m;
      if (std::regex_match(line, m, more)) {
        // The same "scope | kind" form as the key built for ordinary lines below; the two maps can
        // be compared only while both are built alike.
        const std::string key = m[1].str() + " | " + m[3].str();
        // A kind may be summed up once in an index; a second summary would also overwrite the
        // first count.
        EXPECT_EQ(summed.count(key), 0u) << line;
        summed[key] = std::stoul(m[2].str());
        problems += summed[key];
        continue;
      }
      // The search starts after the path and its ": ", so it finds the separator between scope and
      // message even if the path contains one.
      const size_t colon = line.find(": ", mdb.size() + 2);
      ASSERT_NE(colon, std::string::npos) << line;
      std::string scope = line.substr(0, colon);
      // "db.mdb: table People, index ByS, page 12" becomes "db.mdb: table People, index ByS".
      // Without ", page " find gives npos and substr keeps the whole scope.
      scope = scope.substr(0, scope.find(", page "));
      ++shown[scope + " | " + std::regex_replace(line.substr(colon + 2), numbered, "N")];
      ++problems;
    }
    for (const auto& [key, count] : shown) {
      EXPECT_LE(count, 10u) << key;
      // Fewer than 10 lines means nothing was held back, so a summary would be wrong. At exactly
      // 10 both outcomes are right.
      if (count < 10) {
        EXPECT_EQ(summed.count(key), 0u) << key;
      }
    }
    // operator[] gives 0 for a kind that was never shown, so a summary without its 10 lines before
    // it fails here as well.
    for (const auto& [key, count] : summed) EXPECT_EQ(shown[key], 10u) << key;
    EXPECT_GE(problems, c.at_least);
    // The closing count must equal the lines shown plus the counts in the summaries: 10 lines and
    // "90 more problems" make 100.
    EXPECT_EQ(summary, mdb + ": " + std::to_string(problems) + " problems" + Advice(mdb));
  }
}

// With no rooms, this also covers a table without rows. Standard error must stay empty, since
// verify uses it to say what it left unchecked.
TEST_F(ToolVerify, SaysOkWithWhatItRead) {
  const std::string mdb = Create("db", R"({"agreement": "A", "accepted": false,
      "ads": [{"url": "u", "seconds": 3}], "rooms": []})");
  const ProcessResult run = Db({"verify", mdb});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with(mdb + ": OK, ")) << run.out;
  EXPECT_NE(run.out.find(" tables, "), std::string::npos) << run.out;
}

}  // namespace
}  // namespace quorvane::db::testing

namespace quorvane::db::testing {
namespace {

// The root of index `name` of table `table` in `mdb`, read with the engine's own reader.
uint32_t IndexRoot(const std::string& mdb, const std::string& table, const std::string& name) {
  // The table gives its definition page, and the definition is then read again for its indexes. A
  // name belongs to a logical index, which points by number to the real index that holds the root
  // page.
  jet::Table t;
  EXPECT_OK(jet::ReadTable(mdb, table, &t));
  jet::DatabaseFile db;
  EXPECT_OK(jet::OpenDatabaseFile(jet::Env::Default(), mdb, &db));
  jet::TableDefinition d;
  EXPECT_OK(jet::ReadTableDefinition(*db.pages, t.definition_page, &d));
  for (const jet::LogicalIndex& l : d.logical_indexes) {
    if (l.name == name) return d.real_indexes.at(l.real_index).root_page;
  }
  // Records the failure and returns page 0, so the caller goes on with a page that is not the
  // index's root.
  ADD_FAILURE() << "no index " << name;
  return 0;
}

// Needs 4 readable bytes at `p`. The casts come before the shifts so that a high byte does not
// shift into the sign of an int: 00 00 01 2C gives 300.
uint32_t BigEndian32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

// Damages a tree that `create` itself built, once in its root node and once in the chain of
// leaves. The offsets are worked out from the file's own bytes, as page numbers depend on how it
// was built.
TEST_F(ToolVerify, NodePageDamageInACreatedTreeIsFoundByBothReaders) {
  REQUIRE_JACKCESS();
  json d = json::parse(R"({"tables": [{"name": "Rooms", "columns": [
      {"name": "Name", "type": "text", "size": 60}],
    "indexes": [{"name": "ByName", "columns": ["Name"]}], "rows": []}]})");
  for (int i = 0; i < 20000; ++i) d["tables"][0]["rows"].push_back({"Room " + std::to_string(i)});
  const std::string mdb = Create("tree", d.dump());
  const uint32_t root = IndexRoot(mdb, "Rooms", "ByName");
  const std::vector<uint8_t> clean = ReadBytes(mdb);
  const size_t node = size_t{root} * jet::kPageSize;
  // The bitmap and child page read below make sense for a node alone; with too few rows the root
  // would be a leaf.
  ASSERT_EQ(clean[node], jet::kPageTypeIndexNode) << "the tree has one level only";
  // The first node entry ends at the first bitmap bit; its last 4 bytes name the first leaf.
  size_t first_end = 0;
  // Bit n, lowest bit first within a byte, stands for n bytes after the start of the entries. If
  // the first set bit is bit 7 of byte 2, the first entry is 23 bytes long and its child page
  // number is in bytes 19 to 22. The loop relies on the node having an entry.
  while ((clean[node + jet::kIndexPageBitmapOffset + first_end / 8] & (1u << (first_end % 8))) ==
         0) {
    ++first_end;
  }
  const size_t first_entry = node + jet::kIndexPageEntriesOffset;
  const uint32_t first_leaf = BigEndian32(&clean[first_entry + first_end - 4]);
  // Shows that the file is clean before any change, so that a later finding comes from the damage.
  // It has to run before the loop, which overwrites this same file.
  ExpectCleanForBoth(mdb);

  struct Case {
    const char* name;
    size_t offset;
    uint8_t value;
    std::string finding;
  };
  // The first case flips the lowest bit of one key byte, so the node's key no longer agrees with
  // its child page. The second clears the first leaf's link to the leaf after it.
  const Case kCases[] = {
      {"a key byte of a node entry", first_entry + 2,
       static_cast<uint8_t>(clean[first_entry + 2] ^ 1),
       "page " + std::to_string(root) + ": the node entry for child page " +
           std::to_string(first_leaf) + " holds"},
      {"a leaf's next link cut", size_t{first_leaf} * jet::kPageSize + jet::kIndexPageNextOffset, 0,
       "page " + std::to_string(first_leaf) + ": the next-page field says 0"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = clean;
    bytes[c.offset] = c.value;
    // A value of 0 marks the link case, where the whole 4-byte page number is cleared and not just
    // its first byte.
    if (c.value == 0) std::fill_n(bytes.begin() + static_cast<ptrdiff_t>(c.offset), 4, 0);
    WriteBytes(mdb, bytes);
    const ProcessResult ours = Db({"verify", mdb});
    EXPECT_EQ(ours.exit_code, 1);
    EXPECT_NE(ours.out.find("table Rooms, index ByName, " + c.finding), std::string::npos)
        << ours.out;
    const ProcessResult check = Jackcess({"check", mdb});
    EXPECT_EQ(check.exit_code, 1) << check.out << check.err;
  }
}

// Jackcess indexes decimals in a Jet 4 file in Jet 4's own form. verify compares those entries
// too (nothing left unchecked on standard error), and both readers find a changed key byte.
TEST_F(ToolVerify, DecimalIndexesAreComparedByBothReaders) {
  // `create` has no decimal column type, so a Jackcess program adds the Amounts table and its two
  // indexes to a file that `create` made.
  REQUIRE_JACKCESS();
  const std::string mdb = Create("decimals", R"({"tables": [{"name": "Rooms", "columns": [
      {"name": "Name", "type": "text", "size": 60}], "rows": [["Hall"]]}]})");
  const ProcessResult add = RunJackcessProgram("AddDecimals", {mdb});
  ASSERT_EQ(add.exit_code, 0) << add.out << add.err;
  const ProcessResult check = Jackcess({"check", mdb});
  EXPECT_EQ(check.exit_code, 0) << check.out << check.err;
  // A clean exit alone could mean that the indexes were passed over; their names in the output
  // show that Jackcess did look at them.
  for (const char* index : {"[ByPrice](Price:NUMERIC)", "[ByWhole](Whole:NUMERIC)"}) {
    EXPECT_NE(check.out.find(index), std::string::npos) << check.out;
  }
  const ProcessResult verify = Db({"verify", mdb});
  EXPECT_EQ(verify.exit_code, 0) << verify.out << verify.err;
  EXPECT_EQ(verify.err, "");

  const std::vector<uint8_t> clean = ReadBytes(mdb);
  // Decodes a page of the undamaged bytes, which stay unchanged while both indexes are walked.
  const auto page_at = [&](uint32_t page) {
    jet::IndexPageView view;
    EXPECT_TRUE(jet::DecodeIndexPage(
                    std::span(clean).subspan(size_t{page} * jet::kPageSize, jet::kPageSize), &view)
                    .ok());
    return view;
  };
  for (const std::string index : {"ByPrice", "ByWhole"}) {
    SCOPED_TRACE(index);
    uint32_t leaf = IndexRoot(mdb, "Amounts", index);
    jet::IndexPageView view = page_at(leaf);
    // Goes down by the first child of each node until it reaches the leftmost leaf. The test for
    // entries keeps front() from being called on an empty node.
    while (view.type == jet::kPageTypeIndexNode && !view.entries.empty()) {
      leaf = BigEndian32(&view.entries.front()[view.entries.front().size() - 4]);
      view = page_at(leaf);
    }
    ASSERT_EQ(view.type, jet::kPageTypeIndexLeaf);
    ASSERT_GT(view.entries.size(), 1u);
    // The last entry's last key byte, just before its row pointer: the value's lowest byte.
    const size_t offset = size_t{leaf} * jet::kPageSize + jet::kIndexPageEntriesOffset + view.used -
                          jet::kIndexRowPointerSize - 1;
    std::vector<uint8_t> bytes = clean;
    // One flipped bit leaves the entry's length and row pointer as they were, so the readers can
    // notice it by comparing the key with the row's value.
    bytes[offset] ^= 0x01;
    const std::string damaged = Path("damaged-decimal.mdb");
    WriteBytes(damaged, bytes);
    const ProcessResult ours = Db({"verify", damaged});
    EXPECT_EQ(ours.exit_code, 1) << ours.out << ours.err;
    EXPECT_NE(ours.out.find("table Amounts, index " + index + ", page " + std::to_string(leaf) +
                            ": the entry for row "),
              std::string::npos)
        << ours.out;
    const ProcessResult theirs = Jackcess({"check", damaged});
    EXPECT_EQ(theirs.exit_code, 1) << theirs.out << theirs.err;
  }
}

}  // namespace
}  // namespace quorvane::db::testing
