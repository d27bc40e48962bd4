// Dates around 1899-12-30, with and without a time of day, through create, dump and export, and
// as Jackcess reads the created file. Access stores a date before 1899-12-30 as the whole days
// counted back with the time of day added: 1899-12-29 06:00 is -1.25.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "process.h"
#include "tests/support/ci.h"

namespace quorvane::db::testing {
namespace {

using json = nlohmann::ordered_json;

// The text written, the stored days as the program shows them (export), and what dump prints.
// clang-format off
const struct { const char* text; const char* days; } kDates[] = {
  {"1899-12-30T00:00:00.000", "0"},
  {"1899-12-30T06:00:00.000", "0.25"},
  {"1899-12-29T00:00:00.000", "-1"},
  {"1899-12-29T06:00:00.000", "-1.25"},
  {"1899-12-29T18:00:00.000", "-1.75"},
  {"1899-12-28T12:00:00.000", "-2.5"},
  {"1899-12-31T18:00:00.000", "1.75"},
  {"1800-01-01T12:00:00.000", "-36522.5"},
  {"1753-01-01T00:00:01.000", "-53688.0000115741"},
  {"0100-01-01T23:59:59.000", "-657434.999988426"},
};
// clang-format on

class Dates : public ToolTest {
 protected:
  std::string CreateDates() {
    json rows = json::array();
    for (size_t i = 0; i < std::size(kDates); ++i) rows.push_back({i, kDates[i].text});
    rows.push_back({std::size(kDates), nullptr});
    const json d = {
        {"tables",
         {{{"name", "Dates"},
           {"columns", {{{"name", "K"}, {"type", "long"}}, {{"name", "D"}, {"type", "datetime"}}}},
           {"rows", rows}}}}};
    return Create("dates", d.dump());
  }
  // The dump's lines as our reader gives them for what was written.
  static std::vector<std::string> Written() {
    std::vector<std::string> lines = {R"([["K","long"],["D","datetime"]])"};
    for (size_t i = 0; i < std::size(kDates); ++i)
      lines.push_back("[" + std::to_string(i) + ",\"" + kDates[i].text + "\"]");
    lines.push_back("[" + std::to_string(std::size(kDates)) + ",null]");
    return lines;
  }
};

TEST_F(Dates, CreateThenDumpGivesBackWhatWasWritten) {
  const std::string file = CreateDates();
  const ProcessResult dump = Db({"dump", file, "Dates"});
  ASSERT_EQ(dump.exit_code, 0) << dump.err;
  EXPECT_EQ(Lines(dump.out), Written());
}

// The program shows a date as its day number; export keeps that number, Access's encoding.
TEST_F(Dates, ExportShowsTheStoredDayNumbers) {
  json rooms = json::array();
  for (const auto& d : kDates) rooms.push_back({d.text, "u"});
  const json description = {
      {"tables",
       {{{"name", "ROOMS"},
         {"columns",
          {{{"name", "RoomName"}, {"type", "datetime"}}, {{"name", "RoomURL"}, {"type", "text"}}}},
         {"rows", rooms}}}}};
  const ProcessResult run = Db({"export", Create("rooms", description.dump())});
  ASSERT_EQ(run.exit_code, 0) << run.err;
  const json out = json::parse(run.out);
  ASSERT_EQ(out["rooms"].size(), std::size(kDates));
  for (size_t i = 0; i < std::size(kDates); ++i)
    EXPECT_EQ(out["rooms"][i]["name"], kDates[i].days) << kDates[i].text;
}

// mdb-reader reads dates before 1899-12-30 linearly; the comparison states that difference
// (tests/support/oracle_dates.h) and nothing else.
TEST_F(Dates, TheOracleReadsTheSameButForItsLinearDates) {
  if (!FileExists(QUORVANE_JET_ORACLE))
    QUORVANE_SKIP_OR_FAIL("no jet-oracle at " QUORVANE_JET_ORACLE);
  const std::string file = CreateDates();
  const ProcessResult oracle = Oracle({file, "Dates"});
  ASSERT_EQ(oracle.exit_code, 0) << oracle.err;
  EXPECT_EQ(Lines(oracle.out), Written());
  EXPECT_EQ(oracle.out, Db({"dump", file, "Dates"}).out);
  // Unadjusted, mdb-reader's own reading of -1.25.
  const ProcessResult raw = RunProcess({"node", QUORVANE_JET_ORACLE, file, "Dates"});
  EXPECT_NE(raw.out.find("[3,\"1899-12-28T18:00:00.000\"]"), std::string::npos) << raw.out;
}

TEST_F(Dates, JackcessReadsWhatWasWritten) {
  if (!HaveJackcess())
    QUORVANE_SKIP_OR_FAIL(
        "jackcess-check, java or the commons jars missing (" QUORVANE_JACKCESS_CHECK ")");
  const std::string file = CreateDates();
  const ProcessResult check = Jackcess({"check", file, "--dump", Path("jackcess")});
  ASSERT_EQ(check.exit_code, 0) << check.out << check.err;
  const std::vector<std::string> rows = Lines(ReadText(Path("jackcess/Dates.jsonl")));
  const std::vector<std::string> want = Written();
  ASSERT_EQ(rows.size(), want.size());
  for (size_t i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i], want[i]);
}

}  // namespace
}  // namespace quorvane::db::testing
