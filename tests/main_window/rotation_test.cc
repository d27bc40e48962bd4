// The ad rotation: Timer1_Timer, HiddenAdURL_Change and HiddenInterval_Change running inside
// one another through the moves of AdsSet, on the scripted platform's virtual clock.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame/runtime_error.h"
#include "tests/main_window/main_window_fixture.h"

namespace quorvane::main_window::testing {
namespace {

using jet::ColumnType;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Every address handed to AdBrowser as "<ms> <address>", the virtual time being that of the
// tick that set it off (0 for the load).
std::vector<std::string> TimedAdNavigations(const std::vector<std::string>& transcript) {
  const std::string navigate = "Navigate Tessaly.AdBrowser ";
  std::string now = "0";
  std::vector<std::string> out;
  for (const std::string& line : transcript) {
    if (line.starts_with("> Tick ")) now = line.substr(line.find('@') + 1);
    if (line.starts_with(navigate)) {
      out.push_back(now + " " +
                    line.substr(navigate.size() + 1, line.size() - navigate.size() - 2));
    }
  }
  return out;
}

// The time of the last tick before `line` starts, or "" when no such line.
std::string TickBefore(const std::vector<std::string>& transcript, std::string_view line) {
  std::string now = "0";
  for (const std::string& l : transcript) {
    if (l.starts_with("> Tick ")) now = l.substr(l.find('@') + 1);
    if (l.starts_with(line)) return now;
  }
  return "";
}

AdRow Ad(std::string url, int64_t seconds) { return {std::move(url), seconds}; }

struct RotationCase {
  const char* name;
  std::vector<AdRow> ads;
  int seconds;
  std::vector<std::string> navigations;
};

TEST(Rotation, WhatTheBannerIsHanded) {
  // clang-format off
  const RotationCase cases[] = {
      // The load: the first fill hands over row 1, MoveLast the last row, MoveFirst row 1
      // again, each only when the address changes. Then each ad stays its own seconds, and
      // the wrap hands the first ad over twice (nested HiddenAdURL_Change, then the outer).
      {"2, 3 and 2 seconds",
       {Ad("http://a", 2), Ad("http://b", 3), Ad("http://c", 2)}, 20,
       {"0 http://a", "0 http://c", "0 http://a", "2000 http://b", "5000 http://c",
        "7000 http://a", "7000 http://a", "9000 http://b", "12000 http://c",
        "14000 http://a", "14000 http://a", "16000 http://b", "19000 http://c"}},
      // One row: left and re-entered through the wrap on every expiry.
      {"one ad", {Ad("http://a", 3)}, 7,
       {"0 http://a", "3000 http://a", "3000 http://a", "6000 http://a", "6000 http://a"}},
      // No change of the address between rows 1 and 2: no reload at 2 s.
      {"two consecutive equal addresses",
       {Ad("http://a", 2), Ad("http://a", 3), Ad("http://b", 2)}, 10,
       {"0 http://a", "0 http://b", "0 http://a", "5000 http://b",
        "7000 http://a", "7000 http://a"}},
      // The wrap passes through the empty text, so it still reloads (twice).
      {"equal first and last addresses",
       {Ad("http://a", 2), Ad("http://b", 2), Ad("http://a", 2)}, 7,
       {"0 http://a", "2000 http://b", "4000 http://a", "6000 http://a", "6000 http://a"}},
      {"interval 10", {Ad("http://a", 10), Ad("http://b", 1)}, 12,
       {"0 http://a", "0 http://b", "0 http://a", "10000 http://b",
        "11000 http://a", "11000 http://a"}},
      // Row 3 acts as the end of the table: rows 3 and 4 are never shown after the load.
      {"empty address in row 3",
       {Ad("http://a", 2), Ad("http://b", 2), Ad("", 2), Ad("http://c", 2)}, 9,
       {"0 http://a", "0 http://c", "0 http://a", "2000 http://b",
        "4000 http://a", "4000 http://a", "6000 http://b", "8000 http://a", "8000 http://a"}},
      // At the start and at each wrap the banner is handed the empty text, once.
      {"empty address in row 1",
       {Ad("", 2), Ad("http://b", 3), Ad("http://c", 2)}, 10,
       {"0 http://c", "0 ", "2000 http://b", "5000 http://c", "7000 ", "9000 http://b"}},
  };
  // clang-format on
  for (const RotationCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    DatabaseSpec spec;
    spec.ads = c.ads;
    s.Create(spec);
    s.StartAndAgree();
    s.platform_.AdvanceClock(c.seconds * 1000);
    EXPECT_THAT(TimedAdNavigations(s.platform_.Transcript()), ElementsAreArray(c.navigations));
    EXPECT_FALSE(s.Ended());
    EXPECT_THAT(s.Reports(), IsEmpty());
  }
}

// HiddenInterval_Change restarts the timer only when the interval text changes.
TEST(Rotation, TimerRestartsOnlyOnAChangedInterval) {
  Session s;
  DatabaseSpec spec;
  spec.ads = {Ad("http://a", 2), Ad("http://b", 2), Ad("http://c", 3)};
  s.Create(spec);
  s.StartAndAgree();
  s.platform_.AdvanceClock(2000);
  // clang-format off
  // The advance at 2 s: equal intervals, no restart; the next tick one period after it.
  EXPECT_THAT(s.platform_.TakeTranscript(),
              ElementsAre("> Tick Tessaly.Timer1 @1000", "> Tick Tessaly.Timer1 @2000",
                          "SetText Tessaly.HiddenAdURL \"http://b\"",
                          "Navigate Tessaly.AdBrowser \"http://b\""));
  s.platform_.AdvanceClock(2000);
  // The advance at 4 s changes the interval: disabled and enabled inside the move, so the
  // next tick comes one full period after the restart.
  EXPECT_THAT(s.platform_.TakeTranscript(),
              ElementsAre("> Tick Tessaly.Timer1 @3000", "> Tick Tessaly.Timer1 @4000",
                          "SetText Tessaly.HiddenInterval \"3\"",
                          "SetTimerEnabled Tessaly.Timer1 false",
                          "SetTimerEnabled Tessaly.Timer1 true",
                          "SetText Tessaly.HiddenAdURL \"http://c\"",
                          "Navigate Tessaly.AdBrowser \"http://c\""));
  // clang-format on
  s.platform_.AdvanceClock(1000);
  EXPECT_THAT(s.platform_.TakeTranscript(), ElementsAre("> Tick Tessaly.Timer1 @5000"));
  EXPECT_TRUE(s.platform_.TimerEnabled("Tessaly", "Timer1"));
}

struct FailureCase {
  const char* name;
  ColumnType interval_type;
  std::vector<AdRow> ads;
  const char* error_at;  // virtual ms of the tick that raises it
  std::vector<const char*> mentions;
};

// Intervals that can never be reached are refused on the first tick that reads them, naming
// the row and the value; intervals that are no number are the type mismatch at the next tick.
TEST(Rotation, IntervalsThatEndTheProgram) {
  // clang-format off
  const FailureCase cases[] = {
      {"2.5",          ColumnType::kDouble, {Ad("http://a", 2), {std::string("http://b"), 2.5}},
       "3000", {"row 2 of table ADS", "\\\"2.5\\\"", "whole number"}},
      {"2.5 in row 1", ColumnType::kDouble, {{std::string("http://a"), 2.5}},
       "1000", {"row 1 of table ADS", "2.5"}},
      {"0",            ColumnType::kLong,   {Ad("http://a", 2), Ad("http://b", 0)},
       "3000", {"row 2 of table ADS", "\\\"0\\\""}},
      {"-3",           ColumnType::kLong,   {Ad("http://a", 2), Ad("http://b", -3)},
       "3000", {"row 2 of table ADS", "\\\"-3\\\""}},
      {"40000",        ColumnType::kLong,   {Ad("http://a", 2), Ad("http://b", 40000)},
       "3000", {"row 2 of table ADS", "\\\"40000\\\""}},
      {"empty text",   ColumnType::kText,   {{std::string("http://a"), std::string("2")},
                                             {std::string("http://b"), std::string("")}},
       "3000", {"is not a number", "row 2 of table ADS"}},
      {"not a number", ColumnType::kText,   {{std::string("http://a"), std::string("2")},
                                             {std::string("http://b"), std::string("ten")}},
       "3000", {"\\\"ten\\\" is not a number"}},
      {"Null",         ColumnType::kLong,   {Ad("http://a", 2), {std::string("http://b"), jet::Null{}}},
       "3000", {"is not a number"}},
      // No address ever changes: the rows are walked with their intervals, MoveNext past the
      // last empties HiddenInterval, and the next tick cannot read it.
      {"every address empty", ColumnType::kLong, {Ad("", 1), Ad("", 2)},
       "4000", {"is not a number", "past the last row"}},
  };
  // clang-format on
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session s;
    DatabaseSpec spec;
    spec.ads = c.ads;
    spec.interval_type = c.interval_type;
    s.Create(spec);
    s.StartAndAgree();
    ASSERT_FALSE(s.Ended());
    s.platform_.AdvanceClock(10000);
    ASSERT_EQ(s.Reports().size(), 1u);
    const std::string report = s.Reports()[0];
    EXPECT_THAT(report, HasSubstr("ReportError " + std::to_string(frame::kTypeMismatch) + " "));
    for (const char* m : c.mentions) EXPECT_THAT(report, HasSubstr(m));
    EXPECT_EQ(TickBefore(s.platform_.Transcript(), "ReportError"), c.error_at);
    EXPECT_TRUE(s.Ended());
    EXPECT_EQ(s.platform_.quit_status(), 1);
  }
}

TEST(Rotation, EveryAddressEmptyNeverNavigatesTheBanner) {
  Session s;
  DatabaseSpec spec;
  spec.ads = {Ad("", 1), Ad("", 2)};
  s.Create(spec);
  s.StartAndAgree();
  s.platform_.AdvanceClock(10000);
  EXPECT_THAT(s.Navigations("AdBrowser"), IsEmpty());
}

// The interval is read with the user's decimal separator: under "," a Double column shows
// "2,5", which reads as 2.5 and is refused like "2.5" is under ".".
TEST(Rotation, IntervalReadWithTheLocaleSeparator) {
  Session s(frame::NumberFormat{","});
  DatabaseSpec spec;
  spec.ads = {{std::string("http://a"), 2.5}};
  spec.interval_type = ColumnType::kDouble;
  s.Create(spec);
  s.StartAndAgree();
  EXPECT_EQ(s.platform_.Text("Tessaly", "HiddenInterval"), "2,5");
  s.platform_.AdvanceClock(1000);
  ASSERT_EQ(s.Reports().size(), 1u);
  EXPECT_THAT(s.Reports()[0], HasSubstr("\\\"2,5\\\"; an ad's interval must be a whole number"));
}

}  // namespace
}  // namespace quorvane::main_window::testing
