// The main window's load sequence (the ten steps, the agreement gate) and the ads-table
// integrity check, on the scripted platform over databases made at test time.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/frame/runtime_error.h"
#include "core/windows/checksum.h"
#include "core/windows/design.h"
#include "tests/main_window/main_window_fixture.h"

namespace quorvane::main_window::testing {
namespace {

using quorvane::testing::Quote;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using BoxClose = quorvane::testing::ScriptedPlatform::BoxClose;

const std::string kInstructions =
    "Navigate Tessaly.ChatBrowser " +
    Quote("http://" QUORVANE_INSTRUCTIONS_HOST "/velmoth/TessalyInstruct.htm");
const std::string kWarning = "MessageBox " + Quote("WARNING!") + " " +
                             Quote(
                                 "Quorvane has detected a breach of the User Agreement and "
                                 "will NOT continue!");

std::string Checksum(int64_t ads) { return *ChecksumForAdCount(ads); }

DatabaseSpec ThreeAds() {
  DatabaseSpec spec;
  spec.ads = {{std::string("http://a"), int64_t{2}},
              {std::string("http://b"), int64_t{3}},
              {std::string("http://c"), int64_t{4}}};
  spec.rooms = {{std::string("Lobby"), std::string("http://rooms.test/lobby")},
                {std::string("Garden"), std::string("http://rooms.test/garden")}};
  return spec;
}

class LoadTest : public ::testing::Test, public Session {};

// Which platform calls each step makes, and so which handlers run inside which call: the
// data sources open before Form_Load (first fill), then the moves of the load sequence's ADS
// and first-ad steps refill HiddenInterval and HiddenAdURL with their change handlers running
// inside.
TEST_F(LoadTest, FullOrder) {
  Create(ThreeAds());
  const std::string cs = Quote(Checksum(3));
  // clang-format off
  EXPECT_THAT(
      StartAndAgree(),
      ElementsAre(
          "> Click UserAgreement.AgreeBtn",
          "HideWindow UserAgreement",  // I AGREE hides the agreement before loading Tessaly
          "CreateWindow Tessaly",
          "SetTimerEnabled Tessaly.Timer1 true",  // enabled from creation
          // ADOCkSumFill opens.
          "SetText Tessaly.CkSumNum " + cs,
          // ADOAdsFill opens on row 1: HiddenInterval_Change restarts the timer,
          // HiddenAdURL_Change hands the first ad over.
          "SetText Tessaly.HiddenInterval \"2\"",
          "SetTimerEnabled Tessaly.Timer1 false",
          "SetTimerEnabled Tessaly.Timer1 true",
          "SetText Tessaly.HiddenAdURL \"http://a\"",
          "Navigate Tessaly.AdBrowser \"http://a\"",
          // ADOChatFill1 opens.
          "SetListEntries Tessaly.ChatSelecter \"Lobby\" \"Garden\"",
          // The CKSUM step changes nothing on a one-row CKSUM. The ADS step: MoveLast, inside
          // it both change handlers.
          "SetText Tessaly.HiddenInterval \"4\"",
          "SetTimerEnabled Tessaly.Timer1 false",
          "SetTimerEnabled Tessaly.Timer1 true",
          "SetText Tessaly.HiddenAdURL \"http://c\"",
          "Navigate Tessaly.AdBrowser \"http://c\"",
          // MoveFirst.
          "SetText Tessaly.HiddenInterval \"2\"",
          "SetTimerEnabled Tessaly.Timer1 false",
          "SetTimerEnabled Tessaly.Timer1 true",
          "SetText Tessaly.HiddenAdURL \"http://a\"",
          "Navigate Tessaly.AdBrowser \"http://a\"",
          // The integrity check passes; the gate reads the flag just stored as true; the
          // first-ad MoveFirst changes nothing; the rotation and the chat steps.
          "SetText Tessaly.CkSumCalc " + cs,
          "SetTimerEnabled Tessaly.Timer1 true",
          kInstructions,
          // Only after Form_Load has returned does the window show.
          "ShowWindow Tessaly"));
  // clang-format on
  EXPECT_TRUE(platform_.Visible("Tessaly"));
  EXPECT_FALSE(platform_.Visible("UserAgreement"));
  EXPECT_EQ(platform_.Active(), "Tessaly");
  EXPECT_TRUE(platform_.TimerEnabled("Tessaly", "Timer1"));
  EXPECT_EQ(platform_.Text("Tessaly", "ChatSelecter"), "Select your chat room");

  // The first ad then stays its own interval, counted from the load.
  platform_.AdvanceClock(1999);
  EXPECT_THAT(Navigations("AdBrowser"), ElementsAre("http://a", "http://c", "http://a"));
  platform_.AdvanceClock(1);
  EXPECT_THAT(Navigations("AdBrowser"),
              ElementsAre("http://a", "http://c", "http://a", "http://b"));
}

// Only the first CKSUM row counts: for the checksum and for the flag.
TEST_F(LoadTest, CkSumOfSeveralRows) {
  DatabaseSpec spec = ThreeAds();
  spec.cksum = {{Checksum(3), false, std::string("first")},
                {std::string("not a number"), false, std::string("second")},
                {Checksum(4), false, std::string("third")}};
  Create(spec);
  const std::vector<std::string> lines = StartAndAgree();
  EXPECT_THAT(platform_.Lines("SetText Tessaly.CkSumNum"),
              ElementsAre("SetText Tessaly.CkSumNum " + Quote(Checksum(3)),
                          "SetText Tessaly.CkSumNum " + Quote(Checksum(4)),
                          "SetText Tessaly.CkSumNum " + Quote(Checksum(3))));
  EXPECT_FALSE(Ended());
  EXPECT_TRUE(platform_.Visible("Tessaly"));
  EXPECT_FALSE(platform_.Visible("UserAgreement"));  // the first row's flag was stored true
}

// The agreement gate. I AGREE stores true just before the main window loads; the flag the gate
// reads is put in place underneath.
struct GateCase {
  const char* name;
  jet::Value flag;
  bool agreement_shown_again;
};

TEST_F(LoadTest, AgreementGate) {
  const GateCase cases[] = {
      {"false", false, true},
      {"true", true, false},
      {"Null", jet::Null{}, false},  // Not Null is Null, which counts as false
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session t;  // a fresh program and file per case
    t.Create(ThreeAds());
    t.OverrideReadUserForMainWindow(c.flag);
    const std::vector<std::string> lines = t.StartAndAgree();
    const auto at = [&](const std::string& line) {
      return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    const auto calc = at("SetText Tessaly.CkSumCalc " + Quote(Checksum(3)));
    ASSERT_LT(calc, static_cast<long>(lines.size()));
    if (c.agreement_shown_again) {
      // Show UserAgreement, Hide Tessaly, then the first-ad, rotation and chat steps all the
      // same.
      EXPECT_EQ(lines[static_cast<size_t>(calc + 1)], "ShowWindow UserAgreement");
      EXPECT_EQ(lines[static_cast<size_t>(calc + 2)], "HideWindow Tessaly");
      EXPECT_EQ(lines[static_cast<size_t>(calc + 3)], "SetTimerEnabled Tessaly.Timer1 true");
      EXPECT_EQ(lines[static_cast<size_t>(calc + 4)], kInstructions);
      EXPECT_EQ(lines[static_cast<size_t>(calc + 5)], "ShowWindow Tessaly");
      EXPECT_TRUE(t.platform_.Visible("UserAgreement"));
    } else {
      EXPECT_EQ(lines[static_cast<size_t>(calc + 1)], "SetTimerEnabled Tessaly.Timer1 true");
      EXPECT_FALSE(t.platform_.Visible("UserAgreement"));
    }
    // Either way the main window ends up visible and in front.
    EXPECT_EQ(lines.back(), "ShowWindow Tessaly");
    EXPECT_TRUE(t.platform_.Visible("Tessaly"));
    EXPECT_EQ(t.platform_.Active(), "Tessaly");
    EXPECT_FALSE(t.Ended());
  }
}

// After the gate has shown the agreement again, I AGREE only hides it and brings the loaded
// main window to the front: no second load.
TEST_F(LoadTest, AgreeAgainAfterTheGate) {
  Create(ThreeAds());
  OverrideReadUserForMainWindow(false);
  StartAndAgree();
  ASSERT_TRUE(platform_.Visible("UserAgreement"));
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Click UserAgreement.AgreeBtn", "HideWindow UserAgreement",
                          "ShowWindow Tessaly"));
  EXPECT_EQ(platform_.Active(), "Tessaly");
  EXPECT_FALSE(Ended());
}

enum class Outcome { kRuns, kWarning, kTypeMismatch, kOverflow };

struct CheckCase {
  const char* name;
  int ads;
  jet::Value stored;
  Outcome outcome;
  const char* report_mentions = "";
};

// The integrity check, and the ad count before it.
TEST_F(LoadTest, IntegrityCheck) {
  const std::string three = Checksum(3);  // "-0.739241600940262"
  // clang-format off
  const CheckCase cases[] = {
      {"matching",                 3, three,                         Outcome::kRuns},
      {"one ad added",             4, three,                         Outcome::kWarning},
      {"one ad removed",           2, three,                         Outcome::kWarning},
      {"same value, fewer digits", 3, std::string("-0.73924160094026"), Outcome::kWarning},
      {"a blank in front",         3, " " + three,                   Outcome::kWarning},
      {"not a number",             3, std::string("checksum"),       Outcome::kTypeMismatch,
       "checksum"},
      {"comma separator",          3, std::string("-0,739241600940262"), Outcome::kTypeMismatch},
      {"empty",                    3, std::string(""),               Outcome::kTypeMismatch},
      {"Null",                     3, jet::Null{},                   Outcome::kTypeMismatch},
      {"31767 ads",            31767, Checksum(31767),               Outcome::kRuns},
      // 31768 + 1000 leaves 16 bits; the stored text must be a number to get there.
      {"31768 ads",            31768, std::string("0"),              Outcome::kOverflow, "31768"},
      // The stored text is read as a number before the checksum is computed.
      {"31768 ads, no number", 31768, std::string("x"),              Outcome::kTypeMismatch},
      // The ad count itself; the stored checksum is never read.
      {"32768 ads",            32768, std::string("no number"),      Outcome::kOverflow, "32768"},
  };
  // clang-format on
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    Session t;
    DatabaseSpec spec;
    spec.ads = ManyAds(c.ads);
    spec.cksum = {{c.stored}};
    t.Create(spec);
    const std::vector<std::string> lines = t.StartAndAgree();
    switch (c.outcome) {
      case Outcome::kRuns:
        EXPECT_FALSE(t.Ended());
        EXPECT_TRUE(t.platform_.Visible("Tessaly"));
        EXPECT_THAT(t.platform_.Lines("MessageBox"), IsEmpty());
        break;
      case Outcome::kWarning:
        EXPECT_THAT(t.platform_.Lines("MessageBox"), ElementsAre(kWarning));
        EXPECT_THAT(t.Reports(), IsEmpty());
        EXPECT_EQ(t.platform_.quit_status(), 0);
        break;
      case Outcome::kTypeMismatch:
      case Outcome::kOverflow: {
        const int number =
            c.outcome == Outcome::kOverflow ? frame::kOverflow : frame::kTypeMismatch;
        ASSERT_EQ(t.Reports().size(), 1u);
        EXPECT_THAT(t.Reports()[0], HasSubstr("ReportError " + std::to_string(number) + " "));
        EXPECT_THAT(t.Reports()[0], HasSubstr(c.report_mentions));
        EXPECT_THAT(t.platform_.Lines("MessageBox"), IsEmpty());
        EXPECT_EQ(t.platform_.quit_status(), 1);
        break;
      }
    }
    if (c.outcome != Outcome::kRuns) {
      EXPECT_TRUE(t.Ended());
      // The main window never shows and the instructions page is never requested.
      EXPECT_THAT(lines, Not(::testing::Contains("ShowWindow Tessaly")));
      EXPECT_THAT(lines, Not(::testing::Contains(kInstructions)));
      EXPECT_FALSE(t.platform_.Exists("Tessaly"));
    }
  }
}

// The checksum text always uses "."; a machine whose locale writes "," still passes it.
TEST_F(LoadTest, ChecksumReadWithPointWhateverTheLocale) {
  Session t(frame::NumberFormat{","});
  t.Create(ThreeAds());
  t.StartAndAgree();
  EXPECT_FALSE(t.Ended());
  EXPECT_EQ(t.platform_.Text("Tessaly", "CkSumCalc"), Checksum(3));
}

TEST_F(LoadTest, WarningClosedAnyWayEndsTheProgram) {
  for (BoxClose how : {BoxClose::kOk, BoxClose::kEnter, BoxClose::kEsc, BoxClose::kCloseBox}) {
    SCOPED_TRACE(static_cast<int>(how));
    Session t;
    DatabaseSpec spec = ThreeAds();
    spec.cksum = {{Checksum(2)}};
    t.Create(spec);
    t.platform_.QueueBoxAnswer(how);
    const std::vector<std::string> lines = t.StartAndAgree();
    const auto box = std::find(lines.begin(), lines.end(), kWarning);
    ASSERT_NE(box, lines.end());
    // Nothing of the load runs after the box: the windows go, the program quits.
    EXPECT_THAT(std::vector<std::string>(box + 1, lines.end()),
                ElementsAre(::testing::StartsWith("> Close box by "), "DestroyWindow UserAgreement",
                            "DestroyWindow Tessaly", "Quit 0"));
    EXPECT_TRUE(t.Ended());
  }
}

// I AGREE with a failing check: the flag is stored, then the warning, then the end.
TEST_F(LoadTest, AgreeWithFailingCheck) {
  DatabaseSpec spec = ThreeAds();
  spec.cksum = {{Checksum(2), false}};
  Create(spec);
  Start();
  EXPECT_EQ(StoredReadUser(), jet::Value(false));
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  EXPECT_EQ(StoredReadUser(), jet::Value(true));
  EXPECT_THAT(platform_.Lines("MessageBox"), ElementsAre(kWarning));
  EXPECT_EQ(platform_.quit_status(), 0);
  EXPECT_THAT(platform_.Lines("ShowWindow Tessaly"), IsEmpty());
  EXPECT_THAT(Navigations("ChatBrowser"), IsEmpty());
}

// A platform call of the load that fails is a run-time error there: the report, the end, and
// the main window never shows.
TEST_F(LoadTest, FailingPlatformCalls) {
  struct FailCase {
    const char* call;
    const char* containing;
  };
  const FailCase cases[] = {
      {"Navigate", "AdBrowser"},     // inside a move's change handler
      {"SetTimerEnabled", "false"},  // HiddenInterval_Change
      {"SetText", "CkSumCalc"},      // the integrity check
      {"Navigate", "ChatBrowser"},   // the chat step
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.containing);
    Session t;
    t.Create(ThreeAds());
    t.Start();
    t.platform_.FailNext(c.call, c.containing);
    t.platform_.ClickButton("UserAgreement", "AgreeBtn");
    ASSERT_EQ(t.Reports().size(), 1u);
    EXPECT_THAT(t.Reports()[0],
                HasSubstr("ReportError " + std::to_string(frame::kPlatformCallFailed) + " "));
    EXPECT_THAT(t.platform_.Lines("ShowWindow Tessaly"), IsEmpty());
    EXPECT_EQ(t.platform_.quit_status(), 1);
  }
}

// An empty ADS table: the ADS step's MoveLast fails; no later step runs.
TEST_F(LoadTest, EmptyAdsTable) {
  DatabaseSpec spec;
  spec.cksum = {{Checksum(0)}};
  Create(spec);
  const std::vector<std::string> lines = StartAndAgree();
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_THAT(Reports()[0], HasSubstr("ReportError " + std::to_string(frame::kDatabaseError)));
  EXPECT_THAT(Reports()[0], HasSubstr("ADS"));
  EXPECT_THAT(platform_.Lines("SetText Tessaly.CkSumNum"), Not(IsEmpty()));  // the CKSUM step ran
  EXPECT_THAT(platform_.Lines("SetText Tessaly.CkSumCalc"), IsEmpty());      // the check did not
  EXPECT_THAT(lines, Not(::testing::Contains("ShowWindow Tessaly")));
  EXPECT_EQ(platform_.quit_status(), 1);
}

}  // namespace
}  // namespace quorvane::main_window::testing
