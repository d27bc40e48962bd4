// The agreement window on the scripted platform over real database files: start-up, I AGREE,
// I DISAGREE, closing, and the database failures that end the program.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/data/database.h"
#include "core/frame/program.h"
#include "core/frame/window.h"
#include "core/program/quorvane.h"
#include "core/windows/agreement_window.h"
#include "tests/core/scripted_platform.h"
#include "tests/support/files.h"
#include "tests/support/status.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::testing {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Runs the whole program against a real database file in a temporary directory, with a scripted
// platform standing in for the desktop. A test writes the file it needs, calls Start, feeds user
// input through the platform, and then compares the transcript of platform calls with what it
// expects. Transcript lines that begin with "> " record the input, the others the program's calls.
// The file is checked as well, by single cells or byte for byte, because what is stored, and when,
// matters as much as what is shown. TakeTranscript also empties the transcript, so tests call it
// to drop the start-up lines before the step they examine.
class AgreementTest : public ::testing::Test {
 protected:
  // Only the path is made here, not the file. dir_ is declared before db_, so it already exists
  // when db_ is initialized from it.
  AgreementTest() : db_(dir_.File("Tessaly.mdb")) {}

  // The sink is set before the program starts, so that input has a receiver from the first window
  // on. The platform gets a plain pointer; program_ keeps the ownership, so the sink must be set
  // again whenever program_ is replaced.
  void Start() {
    program_ = NewQuorvaneProgram(platform_, db_);
    platform_.SetSink(program_.get());
    program_->Start();
  }

  // The transcript holds texts in quoted form, so an expected text goes through Quote too;
  // "First\r\nagreement" would not match with its raw line break.
  static std::string AgreeTextLine(const std::string& text) {
    return "SetText UserAgreement.AgreeText " + Quote(text);
  }

  // Members are destroyed in reverse order: the program first, while the platform it calls is
  // still there, and the directory with the database last.
  TempDir dir_;
  std::string db_;
  ScriptedPlatform platform_;
  std::unique_ptr<frame::Program> program_;
};

// The text is set before ShowWindow, so the user never sees an empty agreement. The main window is
// not merely hidden at this point: the program has no object for it and the platform never created
// one.
TEST_F(AgreementTest, StartShowsTheFirstRowsAgreementMaximizedAndActive) {
  TessalyRows rows;
  // A row's values are the checksum, the ReadUser flag and the UserAgree text, in the order of the
  // table's columns.
  rows.cksum = {{ValidChecksum(1), false, std::string("First\r\nagreement")}};
  CreateTessaly(db_, rows);
  Start();
  EXPECT_THAT(platform_.Transcript(),
              ElementsAre("CreateWindow UserAgreement", AgreeTextLine("First\r\nagreement"),
                          "ShowWindow UserAgreement"));
  EXPECT_EQ(platform_.Text("UserAgreement", "AgreeText"), "First\r\nagreement");
  EXPECT_EQ(platform_.Active(), "UserAgreement");
  EXPECT_EQ(program_->FindWindow("Tessaly"), nullptr);
  EXPECT_FALSE(platform_.Exists("Tessaly"));
  EXPECT_FALSE(program_->ended());
}

// Start-up moves to the last row and back to the first, and each move refills the bound text box:
// "one" on opening, "three" at the last row, "one" again. The middle row is never current, so
// "two" must not turn up. With a single row the moves change no text, which is why the test above
// sees one SetText only.
TEST_F(AgreementTest, SeveralRowsShowTheLastThenTheFirstBeforeTheWindowAppears) {
  TessalyRows rows;
  rows.cksum = {{ValidChecksum(1), false, std::string("one")},
                {std::string("x"), false, std::string("two")},
                {std::string("y"), true, std::string("three")}};
  CreateTessaly(db_, rows);
  Start();
  EXPECT_THAT(
      platform_.Transcript(),
      ElementsAre("CreateWindow UserAgreement", AgreeTextLine("one"), AgreeTextLine("three"),
                  AgreeTextLine("one"), "ShowWindow UserAgreement"));
}

// A Null fills the box with an empty text. The box is empty to begin with, and a text that does
// not change makes no platform call, so no SetText is expected.
TEST_F(AgreementTest, NullAgreementShowsAnEmptyTextBox) {
  TessalyRows rows;
  rows.cksum = {{ValidChecksum(1), false, jet::Null{}}};
  CreateTessaly(db_, rows);
  Start();
  EXPECT_THAT(platform_.Transcript(),
              ElementsAre("CreateWindow UserAgreement", "ShowWindow UserAgreement"));
  EXPECT_EQ(platform_.Text("UserAgreement", "AgreeText"), "");
}

// A flag stored by an earlier run does not skip the agreement; it is shown at every start.
TEST_F(AgreementTest, ShownAlsoWhenTheFlagIsAlreadySet) {
  TessalyRows rows;
  rows.cksum = {{ValidChecksum(1), true, std::string("text")}};
  CreateTessaly(db_, rows);
  Start();
  EXPECT_TRUE(platform_.Visible("UserAgreement"));
}

TEST_F(AgreementTest, ClosingBeforeAcceptingEndsAndLeavesTheFileAlone) {
  CreateTessaly(db_, {});
  // Read before Start, so that the comparison at the end also covers the opening of the database,
  // not just the close.
  const std::vector<uint8_t> before = ReadBytes(db_);
  Start();
  platform_.TakeTranscript();
  platform_.Close("UserAgreement");
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Close UserAgreement", "DestroyWindow UserAgreement", "Quit 0"));
  EXPECT_EQ(program_->exit_status(), 0);
  EXPECT_EQ(ReadBytes(db_), before);
}

// The button ends the program just as closing the window does: same calls, same status 0, nothing
// written.
TEST_F(AgreementTest, DisagreeEndsAndLeavesTheFileAlone) {
  CreateTessaly(db_, {});
  const std::vector<uint8_t> before = ReadBytes(db_);
  Start();
  platform_.TakeTranscript();
  platform_.ClickButton("UserAgreement", "DisagreeBtn");
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> Click UserAgreement.DisagreeBtn",
                                                      "DestroyWindow UserAgreement", "Quit 0"));
  EXPECT_TRUE(program_->ended());
  EXPECT_EQ(program_->exit_status(), 0);
  EXPECT_EQ(ReadBytes(db_), before);
}

TEST_F(AgreementTest, AgreeStoresTheFlagHidesAndShowsTheMainWindow) {
  TessalyRows rows;
  // Two rows with the flag unset let the last checks tell a write to the first row from a write to
  // the last one, which start-up also visits.
  rows.cksum = {{ValidChecksum(1), false, std::string("one")},
                {std::string("x"), false, std::string("two")}};
  CreateTessaly(db_, rows);
  Start();
  platform_.TakeTranscript();
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  std::vector<std::string> lines = platform_.TakeTranscript();
  // Guards the indexing below. The three lines checked by index and the final ShowWindow make
  // four; the calls that fill the main window in between are left open.
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], "> Click UserAgreement.AgreeBtn");
  EXPECT_EQ(lines[1], "HideWindow UserAgreement");
  EXPECT_EQ(lines[2], "CreateWindow Tessaly");
  EXPECT_EQ(lines.back(), "ShowWindow Tessaly");
  EXPECT_THAT(platform_.Lines("ReportError"), IsEmpty());
  EXPECT_FALSE(program_->ended());
  EXPECT_EQ(platform_.Active(), "Tessaly");
  EXPECT_FALSE(platform_.Visible("UserAgreement"));
  // The agreement window is hidden, not unloaded, so it still exists and is destroyed only when
  // the program ends.
  EXPECT_EQ(program_->window("UserAgreement").state(), frame::Window::State::kLoadedHidden);
  // The flag reached the file before the windows changed; only the first row's.
  EXPECT_EQ(ReadCell(db_, "CKSUM", 0, "ReadUser"), jet::Value(true));
  EXPECT_EQ(ReadCell(db_, "CKSUM", 1, "ReadUser"), jet::Value(false));
}

TEST_F(AgreementTest, EmptyCksumReportsBeforeAnyWindowShows) {
  TessalyRows rows;
  // Emptied explicitly because a default TessalyRows has a CKSUM row, which the tests that pass {}
  // rely on. Without a row, start-up's MoveLast has nowhere to go and raises error 3000.
  rows.cksum = {};
  CreateTessaly(db_, rows);
  Start();
  EXPECT_THAT(platform_.Lines("ShowWindow"), IsEmpty());
  ASSERT_THAT(platform_.Lines("ReportError"),
              ElementsAre(AllOf(HasSubstr("ReportError 3000"), HasSubstr("MoveLast"),
                                HasSubstr("table CKSUM in " + db_))));
  EXPECT_EQ(platform_.Transcript().back(), "Quit 1");
  EXPECT_EQ(program_->exit_status(), 1);
}

// Each layer adds to the message only what it alone knows: the frame the kind, the data source
// its name, the engine the table, the file system its call, the file and the reason.
TEST_F(AgreementTest, MissingFileIsADatabaseErrorNamingIt) {
  // No CreateTessaly ran, so db_ names a file that does not exist.
  Start();
  ASSERT_THAT(platform_.Lines("ReportError"),
              ElementsAre("ReportError 3000 " +
                          Quote("Database error: ADOAgree: Cannot open table CKSUM: cannot open " +
                                db_ + ": No such file or directory")));
  EXPECT_THAT(platform_.Lines("ShowWindow"), IsEmpty());
  EXPECT_EQ(program_->exit_status(), 1);
}

TEST_F(AgreementTest, MissingBoundColumnIsADatabaseErrorNamingIt) {
  std::vector<jet::TableSpec> tables = TessalyTables({});
  // Column 2 of CKSUM is the one AgreeText is bound to. Renaming it breaks the binding, so the
  // error comes at start-up and names the control, the column and the table.
  tables[0].columns[2].name = "Agreement";
  CreateDatabaseOrFail(db_, tables);
  Start();
  EXPECT_THAT(platform_.Lines("ReportError"),
              ElementsAre(AllOf(HasSubstr("ReportError 3000"), HasSubstr("AgreeText"),
                                HasSubstr("UserAgree"), HasSubstr("CKSUM"))));
}

TEST_F(AgreementTest, MissingFlagColumnStopsIAgreeBeforeAnyWindowChanges) {
  std::vector<jet::TableSpec> tables = TessalyTables({});
  // Column 1 is the flag. Start-up does not use it, so the agreement still appears, and the
  // missing column is noticed only when I AGREE asks for it.
  tables[0].columns[1].name = "Accepted";
  CreateDatabaseOrFail(db_, tables);
  const std::vector<uint8_t> before = ReadBytes(db_);
  Start();
  platform_.TakeTranscript();
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  std::vector<std::string> lines = platform_.TakeTranscript();
  // The click, the report, the closing of its box, DestroyWindow and Quit. A HideWindow or
  // CreateWindow before the error would make the count larger.
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_THAT(lines[1], AllOf(HasSubstr("ReportError 3000"), HasSubstr("Fields(\\\"ReadUser\\\")"),
                              HasSubstr("CKSUM")));
  EXPECT_EQ(lines[3], "DestroyWindow UserAgreement");
  EXPECT_EQ(ReadBytes(db_), before);
}

TEST_F(AgreementTest, RefusedWriteIsReportedAndNothingIsShown) {
  CreateTessaly(db_, {});
  Start();
  // Another program changed the row since the snapshot: the optimistic check refuses.
  TessalyRows changed;
  // Only the agreement text differs from what the program read; the flag is still false. The check
  // therefore covers the row's other columns, not just the one being written.
  changed.cksum = {{ValidChecksum(1), false, std::string("another agreement")}};
  CreateTessaly(db_, changed);
  // Read after the other program's change, so equality means that change survived untouched.
  const std::vector<uint8_t> before = ReadBytes(db_);
  platform_.TakeTranscript();
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  // Rows count from 1 in messages.
  EXPECT_THAT(platform_.Lines("ReportError"),
              ElementsAre("ReportError 3000 " +
                          Quote("Database error: Update failed: Cannot write column ReadUser of "
                                "table CKSUM in " +
                                db_ + ": row 1 was changed since it was read")));
  EXPECT_THAT(platform_.Lines("CreateWindow Tessaly"), IsEmpty());
  EXPECT_EQ(ReadBytes(db_), before);
  EXPECT_EQ(program_->exit_status(), 1);
}

// Another program holds a read lock on the file for longer than the command time-out (made
// short here): I AGREE ends with the standard report of a database error that says so.
TEST_F(AgreementTest, AnotherProgramsLockIsReportedAfterTheCommandTimeOut) {
  CreateTessaly(db_, {});
  // Does by hand what Start does, because the 200 ms time-out has to be given to the database when
  // it is made.
  program_ = NewQuorvaneProgram(
      platform_, data::NewJetDatabase(db_, jet::Env::Default(), std::chrono::milliseconds(200)));
  platform_.SetSink(program_.get());
  program_->Start();
  const std::vector<uint8_t> before = ReadBytes(db_);
  // An open file description lock belongs to this descriptor's open file, not to the process, so
  // it conflicts with the program's own descriptors although both run in one process. An ordinary
  // fcntl lock would not.
  const int holder = ::open(db_.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  // Zeroed, l_start and l_len cover the whole file from its beginning, and l_pid is 0, as
  // F_OFD_SETLK requires.
  struct flock lock = {};
  lock.l_type = F_RDLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(holder, F_OFD_SETLK, &lock), 0);
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  ::close(holder);
  EXPECT_THAT(
      platform_.Lines("ReportError"),
      ElementsAre(AllOf(HasSubstr("ReportError 3000"), HasSubstr("Update"), HasSubstr("ReadUser"),
                        HasSubstr("another program holds a lock on " + db_))));
  EXPECT_THAT(platform_.Lines("CreateWindow Tessaly"), IsEmpty());
  EXPECT_EQ(ReadBytes(db_), before);
  EXPECT_EQ(program_->exit_status(), 1);
}

// A second copy of the program, or quorvane-db accept, stored the acceptance while this one
// showed the agreement: I AGREE finds it stored and goes on.
TEST_F(AgreementTest, AnAcceptanceStoredMeanwhileIsNoConflict) {
  CreateTessaly(db_, {});
  Start();
  jet::Table other;
  ASSERT_OK(jet::ReadTable(db_, "CKSUM", &other));
  ASSERT_OK(jet::WriteBoolean(db_, &other, 0, "ReadUser", true));
  // Read after the other copy's write: equality shows that I AGREE, finding the flag already true,
  // changed nothing more.
  const std::vector<uint8_t> before = ReadBytes(db_);
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  EXPECT_THAT(platform_.Lines("ReportError"), IsEmpty());
  EXPECT_EQ(platform_.Active(), "Tessaly");
  EXPECT_FALSE(program_->ended());
  EXPECT_EQ(ReadBytes(db_), before);
  EXPECT_EQ(ReadCell(db_, "CKSUM", 0, "ReadUser"), jet::Value(true));
}

// I AGREE's write waits through the platform (which keeps the windows painting while another
// program's lock holds it up). What the user does meanwhile: a close, or the system's request
// to end, is the last word (nothing is stored, the main window never comes, the program ends);
// a click on a button is dropped.
TEST_F(AgreementTest, WhatTheUserDoesWhileIAgreeWaits) {
  // clang-format off
  const struct {
    const char* what;
    // Run by the platform during the wait. The lambdas read program_ when they are called, so they
    // reach the program of the current round.
    std::function<void()> meanwhile;
    bool ends;
  } cases[] = {
      {"the agreement window closed",
       [this] { platform_.Close("UserAgreement"); }, true},
      {"the system asks the program to end",
       [this] { program_->EndRequested(); }, true},
      {"I DISAGREE clicked",
       [this] { platform_.ClickButton("UserAgreement", "DisagreeBtn"); }, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A new file for each round, since a round in which I AGREE succeeds leaves the flag set.
    CreateTessaly(db_, {});
    const std::vector<uint8_t> before = ReadBytes(db_);
    platform_ = ScriptedPlatform();
    Start();
    platform_.WhileWaiting(c.meanwhile);
    platform_.ClickButton("UserAgreement", "AgreeBtn");
    // The replaced platform starts counting anew, so this is the one wait of this round's write.
    EXPECT_EQ(platform_.waits(), 1);
    EXPECT_THAT(platform_.Lines("ReportError"), IsEmpty());
    if (c.ends) {
      EXPECT_THAT(platform_.Lines("CreateWindow Tessaly"), IsEmpty());
      EXPECT_EQ(platform_.quit_status(), 0);
      EXPECT_EQ(ReadBytes(db_), before);
    } else {
      EXPECT_FALSE(program_->ended());
      EXPECT_EQ(platform_.Active(), "Tessaly");
      EXPECT_EQ(ReadCell(db_, "CKSUM", 0, "ReadUser"), jet::Value(true));
    }
    // Cleared before the program is deleted, so that the platform is not left with a pointer to
    // it.
    platform_.SetSink(nullptr);
    program_.reset();
  }
}

TEST_F(AgreementTest, FailingShowOfTheMainWindowKeepsTheStoredFlag) {
  CreateTessaly(db_, {});
  Start();
  // Armed after start-up. The flag is stored before any window changes, so a failure this late
  // ends the program with status 1 but does not take the acceptance back.
  platform_.FailNext("ShowWindow", "Tessaly");
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  EXPECT_THAT(platform_.Lines("ReportError"),
              ElementsAre("ReportError 5 \"Platform call failed: ShowWindow on Tessaly\""));
  EXPECT_EQ(ReadCell(db_, "CKSUM", 0, "ReadUser"), jet::Value(true));
  EXPECT_EQ(program_->exit_status(), 1);
}

TEST_F(AgreementTest, EveryFailingPlatformCallEndsTheProgramAtThatCall) {
  struct Case {
    const char* call;
    // Narrows the failure to calls that mention this text: CreateWindow fails for UserAgreement in
    // one case and for Tessaly in another.
    const char* containing;
    bool during_agree;  // else during start-up
    const char* report;
  };
  // clang-format off
  const Case kCases[] = {
      {"CreateWindow", "UserAgreement", false, "CreateWindow on UserAgreement"},
      {"SetText",      "AgreeText",     false, "SetText on UserAgreement.AgreeText"},
      {"ShowWindow",   "UserAgreement", false, "ShowWindow on UserAgreement"},
      {"HideWindow",   "UserAgreement", true,  "HideWindow on UserAgreement"},
      {"CreateWindow", "Tessaly",       true,  "CreateWindow on Tessaly"},
  };
  // clang-format on
  CreateTessaly(db_, {});
  // The cases share one file. The HideWindow case fails after the flag was stored, so the case
  // after it starts with the flag already true; that works because the agreement is shown anyway
  // and an acceptance found stored is no conflict.
  for (const Case& c : kCases) {
    SCOPED_TRACE(std::string(c.call) + " " + c.containing);
    platform_ = ScriptedPlatform();
    // Must be armed before Start, which itself makes the call that is to fail.
    if (!c.during_agree) platform_.FailNext(c.call, c.containing);
    Start();
    if (c.during_agree) {
      platform_.FailNext(c.call, c.containing);
      platform_.ClickButton("UserAgreement", "AgreeBtn");
    }
    EXPECT_THAT(
        platform_.Lines("ReportError"),
        ElementsAre("ReportError 5 \"Platform call failed: " + std::string(c.report) + "\""));
    EXPECT_TRUE(program_->ended());
    EXPECT_EQ(program_->exit_status(), 1);
    EXPECT_FALSE(platform_.Exists("UserAgreement"));
    EXPECT_FALSE(platform_.Exists("Tessaly"));
  }
}

// The hidden agreement window does not keep the program alive. The closed window is destroyed
// first, then the hidden one.
TEST_F(AgreementTest, ClosingTheMainWindowAfterAgreeingEndsTheProgram) {
  CreateTessaly(db_, {});
  Start();
  platform_.ClickButton("UserAgreement", "AgreeBtn");
  platform_.TakeTranscript();
  platform_.Close("Tessaly");
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> Close Tessaly", "DestroyWindow Tessaly",
                                                      "DestroyWindow UserAgreement", "Quit 0"));
  EXPECT_EQ(program_->exit_status(), 0);
}

}  // namespace
}  // namespace quorvane::testing
