// The frame's orders on the scripted platform: loading inside Show and Hide, closing, End from
// any depth, the error policy, the one-handler-at-a-time entry point and the refill rule's
// nesting, with real database files.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/data/database.h"
#include "core/frame/conversions.h"
#include "core/frame/program.h"
#include "core/frame/runtime_error.h"
#include "tests/core/probe_window.h"
#include "tests/core/scripted_platform.h"
#include "tests/support/files.h"
#include "tests/support/temp_dir.h"
#include "tests/support/tessaly_db.h"

namespace quorvane::testing {
namespace {

using frame::ControlKind;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Builds small programs out of probe windows to pin down the order in which the frame makes its
// platform calls and runs handlers. A test describes windows with Define, giving handlers in a
// setup function, and Start turns the descriptions into window classes, makes the database and the
// program, and shows the start-up window. Handlers note what they did in log_, while the platform
// keeps its own transcript; a test compares both after sending input. The database file must be
// written before a window with a data source loads. The derived fixtures prepare the windows
// needed for closing and for refilling bound fields.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() : db_(dir_.File("Tessaly.mdb")) {}

  // What Start needs to build one window. It stays in definitions_ because the window is made
  // later, when the program first asks for it.
  struct Definition {
    frame::WindowDesign design;
    std::vector<data::DataSourceDesign> sources;
    // Attaches the handlers to the new window; may be empty for a window without any.
    std::function<void(ProbeWindow&)> setup;
  };

  // Has to run before Start, which reads the definitions. A second call with the same name
  // replaces the first.
  void Define(std::string name, std::vector<frame::ControlDesign> controls = {},
              std::vector<data::DataSourceDesign> sources = {},
              std::function<void(ProbeWindow&)> setup = {}) {
    definitions_[name] = {ProbeDesign(name, std::move(controls)), std::move(sources),
                          std::move(setup)};
  }

  void Start(const std::string& startup = "A") {
    std::vector<frame::WindowClass> classes;
    for (auto& [name, d] : definitions_) {
      // The name is copied into the factory, which outlives this loop. The definition is looked up
      // only when the factory runs, so its entry must still be in definitions_ then.
      classes.push_back({name, [this, n = name](frame::Program& p) {
                           const Definition& def = definitions_[n];
                           auto w = std::make_unique<ProbeWindow>(p, *database_, def.design,
                                                                  def.sources);
                           if (def.setup) def.setup(*w);
                           return w;
                         }});
    }
    // Made before the program, because the factories dereference database_ as soon as the program
    // asks for a window.
    database_ = data::NewJetDatabase(db_);
    program_ = std::make_unique<frame::Program>(platform_, std::move(classes), startup);
    platform_.SetSink(program_.get());
    program_->Start();
  }

  // The cast holds because the factories in Start make nothing but ProbeWindows.
  ProbeWindow& W(const std::string& name) {
    return static_cast<ProbeWindow&>(program_->window(name));
  }

  TempDir dir_;
  std::string db_;
  ScriptedPlatform platform_;
  // Written by handlers that capture the fixture. Like the platform and the definitions it is
  // declared before program_, so it is still there while the program is destroyed.
  std::vector<std::string> log_;
  std::map<std::string, Definition> definitions_;
  std::unique_ptr<data::Database> database_;  // outlives the windows
  std::unique_ptr<frame::Program> program_;
};

frame::ControlDesign Button(std::string name) {
  return Control(std::move(name), ControlKind::kButton);
}

TEST_F(FrameTest, StartLoadsThenShowsTheStartupWindowOnly) {
  CreateTessaly(db_, {});
  Define("A", {}, {}, [this](ProbeWindow& w) {
    w.load = [this](ProbeWindow&) {
      // Runs between CreateWindow and ShowWindow, so the logged visibility is 0.
      log_.push_back("A load, visible=" + std::to_string(platform_.Visible("A")));
    };
  });
  Define("B");
  Start();
  EXPECT_THAT(log_, ElementsAre("A load, visible=0"));
  EXPECT_THAT(platform_.Transcript(), ElementsAre("CreateWindow A", "ShowWindow A"));
  // B is defined, but nothing asked for it, so it has no object at all.
  EXPECT_EQ(program_->FindWindow("B"), nullptr);
  EXPECT_EQ(W("A").state(), frame::Window::State::kLoadedVisible);
  EXPECT_EQ(platform_.Active(), "A");
  EXPECT_FALSE(program_->ended());
}

// Show on a window that is not loaded creates it, runs its load and only then makes it visible.
// The Hide inside the load does reach the platform, but the Show that is still under way comes
// after it and wins.
TEST_F(FrameTest, HideInsideTheLoadThatShowStartedHasNoLastingEffect) {
  CreateTessaly(db_, {});
  Define("A", {Button("Go")}, {},
         [](ProbeWindow& w) { w.OnClick("Go", [&w](int) { w.program().window("B").Show(); }); });
  Define("B", {}, {}, [](ProbeWindow& w) {
    w.load = [](ProbeWindow& self) { self.program().window("B").Hide(); };
  });
  Start();
  platform_.TakeTranscript();
  platform_.ClickButton("A", "Go");
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Click A.Go", "CreateWindow B", "HideWindow B", "ShowWindow B"));
  EXPECT_TRUE(W("B").visible());
  EXPECT_EQ(platform_.Active(), "B");
}

// Hide also loads a window that is not loaded yet, hence CreateWindow B before the first
// HideWindow B. From then on both calls only change visibility, and Show on a visible window still
// calls the platform, to bring it to the front.
TEST_F(FrameTest, ShowAndHideOnLoadedWindowsNeverLoadAgain) {
  CreateTessaly(db_, {});
  Define("A", {Button("HideB"), Button("ShowB")}, {}, [](ProbeWindow& w) {
    w.OnClick("HideB", [&w](int) { w.program().window("B").Hide(); });
    w.OnClick("ShowB", [&w](int) { w.program().window("B").Show(); });
  });
  Define("B");
  Start();
  platform_.TakeTranscript();
  platform_.ClickButton("A", "HideB");  // not loaded -> loaded, hidden
  EXPECT_EQ(W("B").state(), frame::Window::State::kLoadedHidden);
  platform_.ClickButton("A", "ShowB");  // hidden -> visible
  platform_.ClickButton("A", "ShowB");  // visible -> to the front
  platform_.ClickButton("A", "HideB");  // visible -> hidden
  EXPECT_EQ(W("B").loads, 1);
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Click A.HideB", "CreateWindow B", "HideWindow B", "> Click A.ShowB",
                          "ShowWindow B", "> Click A.ShowB", "ShowWindow B", "> Click A.HideB",
                          "HideWindow B"));
  EXPECT_EQ(W("B").state(), frame::Window::State::kLoadedHidden);
}

// Three levels are active when End is called: A's click handler, the Show it made and B's load.
// None of them continues, so "click went on" is never logged, and both windows are destroyed,
// including B, which was never shown.
TEST_F(FrameTest, EndInsideALoadThatShowStartedStopsEveryWaitingHandler) {
  CreateTessaly(db_, {});
  Define("A", {Button("Go")}, {}, [this](ProbeWindow& w) {
    w.OnClick("Go", [this, &w](int) {
      log_.push_back("click");
      w.program().window("B").Show();
      log_.push_back("click went on");
    });
  });
  Define("B", {Control("T", ControlKind::kTimer, 1000)}, {}, [this](ProbeWindow& w) {
    w.load = [this](ProbeWindow& self) {
      log_.push_back("load");
      self.End();
    };
    w.OnTimer("T", [this] { log_.push_back("tick"); });
  });
  Start();
  platform_.TakeTranscript();
  platform_.ClickButton("A", "Go");
  EXPECT_THAT(log_, ElementsAre("click", "load"));
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Click A.Go", "CreateWindow B", "SetTimerEnabled B.T true",
                          "DestroyWindow A", "DestroyWindow B", "Quit 0"));
  EXPECT_TRUE(program_->ended());
  EXPECT_EQ(program_->exit_status(), 0);

  // Nothing reaches a handler any more: not a click, not a tick that was pending.
  program_->TimerTick("B", "T");
  // Called on the program directly, as a platform would deliver events that were already on their
  // way when the program ended.
  program_->Click("A", "Go", 0);
  program_->Closed("A");
  platform_.ClickButton("A", "Go");
  EXPECT_THAT(log_, ElementsAre("click", "load"));
  // The platform records the click as input, and no call follows it.
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> Click A.Go"));
}

TEST_F(FrameTest, RunTimeErrorInTheStartupLoadIsReportedBeforeAnyWindowShows) {
  CreateTessaly(db_, {});
  Define("A", {}, {}, [](ProbeWindow& w) {
    // 32767 is the largest 16-bit value, so adding 1 gives 32768 and raises error 6. The load
    // never returns to Show, which is why the transcript has no ShowWindow.
    w.load = [](ProbeWindow&) { frame::CheckedAdd(32767, 1, "AdTicks + 1"); };
  });
  Start();
  EXPECT_THAT(platform_.Transcript(),
              ElementsAre("CreateWindow A",
                          "ReportError 6 \"Overflow: AdTicks + 1 = 32768 leaves the 16-bit "
                          "range -32768 to 32767\"",
                          "> Close box by OK", "DestroyWindow A", "Quit 1"));
  EXPECT_EQ(program_->exit_status(), 1);
}

TEST_F(FrameTest, FailingPlatformCallIsARunTimeErrorAtThatCall) {
  CreateTessaly(db_, {});
  Define("A", {Control("Web", ControlKind::kWebView)}, {}, [this](ProbeWindow& w) {
    w.load = [this](ProbeWindow& self) {
      self.web_view("Web").Navigate("http://x/");
      log_.push_back("went on");
    };
  });
  // Without a second argument the next Navigate fails, whatever its target. It is armed before
  // Start because the load makes the call.
  platform_.FailNext("Navigate");
  Start();
  // The failure leaves the load at the Navigate itself, so the line after it does not run.
  EXPECT_TRUE(log_.empty());
  EXPECT_THAT(platform_.Lines("ReportError"),
              ElementsAre("ReportError 5 \"Platform call failed: Navigate to \\\"http://x/\\\" "
                          "on A.Web\""));
  EXPECT_THAT(platform_.Lines("ShowWindow"), ::testing::IsEmpty());
  EXPECT_EQ(program_->exit_status(), 1);
}

TEST_F(FrameTest, AnyOtherExceptionIsReportedAsARunTimeError) {
  CreateTessaly(db_, {});
  Define("A", {Button("Go")}, {}, [](ProbeWindow& w) {
    // An exception that is not the frame's own has no error number; it is reported as error 51
    // with its what() text, and it ends the program like any other run-time error.
    w.OnClick("Go", [](int) { throw std::logic_error("no such thing"); });
  });
  Start();
  platform_.ClickButton("A", "Go");
  EXPECT_THAT(platform_.Lines("ReportError"),
              ElementsAre("ReportError 51 \"Internal error: no such thing\""));
  EXPECT_EQ(program_->exit_status(), 1);
}

TEST_F(FrameTest, FailureToCreateTheWindowEndsTheProgram) {
  CreateTessaly(db_, {});
  Define("A");
  platform_.FailNext("CreateWindow", "A");
  Start();
  // No DestroyWindow follows, since the window never came into being.
  EXPECT_THAT(platform_.Transcript(),
              ElementsAre("CreateWindow A -> fails",
                          "ReportError 5 \"Platform call failed: CreateWindow on A\"",
                          "> Close box by OK", "Quit 1"));
}

// ---- Closing by the user -----------------------------------------------------------------

class ClosingTest : public FrameTest {
 protected:
  // Leaves A visible and B not loaded, with the start-up calls still in the transcript.
  void SetUp() override {
    CreateTessaly(db_, {});
    // A's "Accept" hides A and shows B, as I AGREE does.
    Define("A", {Button("Accept")}, {}, [](ProbeWindow& w) {
      // Between Hide and Show no window is visible. That alone must not end the program, or the
      // step from the agreement to the main window would be impossible.
      w.OnClick("Accept", [&w](int) {
        w.program().window("A").Hide();
        w.program().window("B").Show();
      });
    });
    Define("B", {Button("ShowA")}, {}, [](ProbeWindow& w) {
      w.OnClick("ShowA", [&w](int) { w.program().window("A").Show(); });
    });
    Start();
  }
};

// B has never been loaded, so it neither keeps the program running nor appears among the destroyed
// windows.
TEST_F(ClosingTest, ClosingTheOnlyWindowEndsWithStatusZero) {
  platform_.TakeTranscript();
  platform_.Close("A");
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> Close A", "DestroyWindow A", "Quit 0"));
  EXPECT_EQ(program_->exit_status(), 0);
}

// What counts is whether a visible window remains. A is still loaded, but hidden, so closing B
// ends the program; B goes first, then A.
TEST_F(ClosingTest, ClosingTheMainWindowWhileTheOtherIsHiddenEndsTheProgram) {
  platform_.ClickButton("A", "Accept");
  ASSERT_EQ(W("A").state(), frame::Window::State::kLoadedHidden);
  platform_.TakeTranscript();
  platform_.Close("B");
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Close B", "DestroyWindow B", "DestroyWindow A", "Quit 0"));
  EXPECT_TRUE(program_->ended());
  EXPECT_EQ(program_->exit_status(), 0);
}

// With B still visible, closing A unloads A alone.
TEST_F(ClosingTest, ClosingOneOfTwoVisibleWindowsLeavesTheOtherRunning) {
  platform_.ClickButton("A", "Accept");
  platform_.ClickButton("B", "ShowA");
  platform_.TakeTranscript();
  platform_.Close("A");
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> Close A", "DestroyWindow A"));
  EXPECT_FALSE(program_->ended());
  EXPECT_EQ(W("A").state(), frame::Window::State::kNotLoaded);

  // Shown again, it loads again.
  platform_.ClickButton("B", "ShowA");
  // The count is 2 because the window object outlives the unloading: one load at start-up, one for
  // the Show after the close.
  EXPECT_EQ(W("A").loads, 2);
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Click B.ShowA", "CreateWindow A", "ShowWindow A"));
}

TEST_F(FrameTest, AWindowLoadedAgainOpensAFreshSnapshot) {
  TessalyRows rows;
  rows.cksum = {{std::string("c"), false, std::string("old agreement")}};
  CreateTessaly(db_, rows);
  Define("A", {Control("Box", ControlKind::kTextBox), Control("Src", ControlKind::kDataSource)},
         {{"Src", "CKSUM", {{"Box", "UserAgree"}}, {}}});
  Define("B", {Button("ShowA")}, {},
         [](ProbeWindow& w) { w.OnClick("ShowA", [&w](int) { w.program().window("A").Show(); }); });
  // Started with B so that a visible window remains when A is closed; otherwise that close would
  // end the program.
  Start("B");
  platform_.ClickButton("B", "ShowA");
  EXPECT_EQ(platform_.Text("A", "Box"), "old agreement");
  rows.cksum = {{std::string("c"), false, std::string("new agreement")}};
  // Rewrites the file while A is loaded. A holds the rows it read at its load, so only an unload
  // and a new load bring in the new text.
  CreateTessaly(db_, rows);
  platform_.ClickButton("B", "ShowA");  // still loaded: the old snapshot
  EXPECT_EQ(W("A").text_box("Box").Text(), "old agreement");
  platform_.Close("A");
  platform_.ClickButton("B", "ShowA");
  EXPECT_EQ(W("A").text_box("Box").Text(), "new agreement");
  EXPECT_EQ(platform_.Text("A", "Box"), "new agreement");
}

// Only the input line appears: closing a window the user cannot see has no effect, and the window
// stays loaded.
TEST_F(ClosingTest, AHiddenWindowCannotBeClosed) {
  platform_.ClickButton("A", "Accept");
  platform_.TakeTranscript();
  platform_.Close("A");
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> Close A"));
  EXPECT_EQ(W("A").state(), frame::Window::State::kLoadedHidden);
}

// ---- An end the system requests -------------------------------------------------------

TEST_F(ClosingTest, AnEndRequestedEndsAsClosingTheLastWindowDoes) {
  // Leaves A hidden and B visible, so the end has to clear away both kinds. No window was closed
  // by the user first, so A is destroyed before B here.
  platform_.ClickButton("A", "Accept");
  platform_.TakeTranscript();
  platform_.RequestEnd();
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> EndRequested", "DestroyWindow A", "DestroyWindow B", "Quit 0"));
  EXPECT_EQ(program_->exit_status(), 0);
  // A second request (a second signal) finds the program ended: no second Quit.
  platform_.RequestEnd();
  EXPECT_THAT(platform_.TakeTranscript(), ElementsAre("> EndRequested"));
}

// Requested behind a modal box, the end waits for the handler that opened the box (the
// platform closes the box), and the handler's own outcome decides the status.
TEST_F(FrameTest, AnEndRequestedBehindAModalBoxComesWhenItsHandlerIsOver) {
  CreateTessaly(db_, {});
  Define("A", {Button("Warn"), Button("Fail")}, {}, [this](ProbeWindow& w) {
    w.OnClick("Warn", [this, &w](int) {
      // Returns once the box is closed. The end was requested while it was open, yet the handler
      // still runs on to its log line.
      w.MsgBox("text", "WARNING!");
      log_.push_back("box returned");
    });
    // Here the modal box is the error report itself. The error decides the status, so the program
    // ends with 1 although the requested end alone would give 0.
    w.OnClick("Fail", [](int) { throw frame::RuntimeError::Database("boom"); });
  });
  struct Case {
    const char* button;
    int status;
  };
  for (const Case& c : {Case{"Warn", 0}, Case{"Fail", 1}}) {
    SCOPED_TRACE(c.button);
    log_.clear();
    Start();
    platform_.TakeTranscript();
    // The function runs while the box is open, before it is closed by OK. Inside it the request is
    // already made, but the program must not have ended yet.
    platform_.QueueBoxAnswer(ScriptedPlatform::BoxClose::kOk, [this] {
      platform_.RequestEnd();
      EXPECT_FALSE(program_->ended());
    });
    platform_.ClickButton("A", c.button);
    const std::vector<std::string> transcript = platform_.TakeTranscript();
    // Keeps end() - 3 within the vector. Only the last three lines are compared, because what
    // comes before them differs between a message box and an error report.
    ASSERT_GE(transcript.size(), 3u);
    EXPECT_THAT(
        std::vector<std::string>(transcript.end() - 3, transcript.end()),
        ElementsAre("> Close box by OK", "DestroyWindow A", "Quit " + std::to_string(c.status)));
    if (c.status == 0) {
      EXPECT_THAT(log_, ElementsAre("box returned"));
    }
    EXPECT_EQ(program_->exit_status(), c.status);
  }
}

// ---- Modal boxes and ticks -----------------------------------------------------------------

TEST_F(FrameTest, MessageBoxClosedAnyWayReturnsAndTicksBehindItAreDropped) {
  CreateTessaly(db_, {});
  Define(
      "A", {Button("Warn"), Control("T", ControlKind::kTimer, 1000)}, {}, [this](ProbeWindow& w) {
        w.OnClick("Warn", [this, &w](int) {
          w.MsgBox("text", "WARNING!");
          log_.push_back("box returned");
        });
        w.OnTimer("T", [this] { log_.push_back("tick @" + std::to_string(platform_.now_ms())); });
      });
  Start();
  const ScriptedPlatform::BoxClose kWays[] = {
      ScriptedPlatform::BoxClose::kOk, ScriptedPlatform::BoxClose::kEnter,
      ScriptedPlatform::BoxClose::kEsc, ScriptedPlatform::BoxClose::kCloseBox};
  for (auto how : kWays) {
    SCOPED_TRACE(static_cast<int>(how));
    log_.clear();
    // While the box is open, three periods of the 1000 ms timer pass. Their ticks are dropped, not
    // kept for later: the log holds nothing but "box returned" once the click is over.
    platform_.QueueBoxAnswer(how, [this] { platform_.AdvanceClock(3000); });
    platform_.ClickButton("A", "Warn");
    EXPECT_THAT(log_, ElementsAre("box returned"));
    // The transcript is not cleared between rounds, so the dropped ticks add up: 3, 6, 9, 12.
    EXPECT_EQ(platform_.Lines("> Tick").size() % 3, 0u);
  }
  log_.clear();
  // Four rounds of 3000 ms put the clock at 12000. The timer kept its rhythm behind the boxes, so
  // the next tick comes exactly at 13000 and is handled again.
  const int64_t before = platform_.now_ms();
  platform_.AdvanceClock(1000);
  EXPECT_THAT(log_, ElementsAre("tick @" + std::to_string(before + 1000)));
}

// The report of an error is modal too. In 5000 ms the platform delivers five ticks, as the
// transcript shows, and the handler sees none of them.
TEST_F(FrameTest, TicksDuringTheErrorReportAreDropped) {
  CreateTessaly(db_, {});
  Define("A", {Button("Fail"), Control("T", ControlKind::kTimer, 1000)}, {},
         [this](ProbeWindow& w) {
           w.OnClick("Fail", [](int) { throw frame::RuntimeError::Database("boom"); });
           w.OnTimer("T", [this] { log_.push_back("tick"); });
         });
  Start();
  platform_.QueueBoxAnswer(ScriptedPlatform::BoxClose::kEsc,
                           [this] { platform_.AdvanceClock(5000); });
  platform_.ClickButton("A", "Fail");
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(platform_.Lines("> Tick").size(), 5u);
  EXPECT_EQ(program_->exit_status(), 1);
}

TEST_F(FrameTest, TimerTicksAtWholePeriodsFromWhenItWasEnabled) {
  CreateTessaly(db_, {});
  Define("A", {Button("Restart"), Control("T", ControlKind::kTimer, 1000)}, {},
         [this](ProbeWindow& w) {
           w.OnTimer("T", [this] { log_.push_back(std::to_string(platform_.now_ms())); });
           w.OnClick("Restart", [&w](int) {
             w.timer("T").SetEnabled(false);
             w.timer("T").SetEnabled(true);
           });
         });
  Start();
  platform_.AdvanceClock(2500);
  platform_.ClickButton("A", "Restart");  // at 2500: next tick at 3500
  // Ends at 4499, one millisecond before the tick due at 4500, so 3500 is the last one logged. Had
  // the restart not begun a new period, a tick would have come at 3000.
  platform_.AdvanceClock(1999);
  EXPECT_THAT(log_, ElementsAre("1000", "2000", "3500"));
}

// ---- The refill rule -----------------------------------------------------------------------

// A window with ADS's two fields bound in the order `fields`; "Next" moves the record set on.
class RefillTest : public FrameTest {
 protected:
  // The order of `fields` is both the order of the controls and the order of the bindings, and so
  // the order in which a refill visits them. `extra` can add or replace handlers.
  void Build(std::vector<std::string> fields, std::function<void(ProbeWindow&)> extra = {}) {
    std::vector<frame::ControlDesign> controls = {Button("Next")};
    data::DataSourceDesign source{"ADOAdsFill", "ADS", {}, {}};
    for (const std::string& f : fields) {
      controls.push_back(Control(f, ControlKind::kTextBox));
      // HiddenAdURL takes the column AdURL; any other name is bound to TimeInterval.
      source.fields.push_back({f, f == "HiddenAdURL" ? "AdURL" : "TimeInterval"});
    }
    controls.push_back(Control("ADOAdsFill", ControlKind::kDataSource));
    // `fields` and `extra` are captured by value, because the setup runs during Start, after Build
    // has returned.
    Define("A", controls, {source}, [this, fields, extra](ProbeWindow& w) {
      for (const std::string& f : fields) {
        w.OnChange(f, [this, &w, f] { log_.push_back(f + "=" + w.text_box(f).Text()); });
      }
      w.OnClick("Next", [this, &w](int) {
        w.data_source("ADOAdsFill").Recordset().MoveNext();
        // Logged only after MoveNext has refilled the fields and their Change handlers have run,
        // so "moved" closes each group of changes.
        log_.push_back("moved");
      });
      // Runs after the standard handlers are in place; an OnChange made here for the same field
      // takes the place of the logging one above.
      if (extra) extra(w);
    });
  }
};

TEST_F(RefillTest, OpeningFillsTheFieldsAndEachMoveRaisesChangeOnlyForNewTexts) {
  TessalyRows rows;
  // Neighbouring rows share one value each: the first move changes only the interval (5 to 7), the
  // second only the address. The field that keeps its text raises no Change.
  rows.ads = {{std::string("http://a"), int64_t{5}},
              {std::string("http://a"), int64_t{7}},
              {std::string("http://b"), int64_t{7}}};
  CreateTessaly(db_, rows);
  Build({"HiddenAdURL", "HiddenInterval"});
  Start();
  EXPECT_THAT(log_, ElementsAre("HiddenAdURL=http://a", "HiddenInterval=5"));
  log_.clear();
  platform_.ClickButton("A", "Next");
  platform_.ClickButton("A", "Next");
  EXPECT_THAT(log_, ElementsAre("HiddenInterval=7", "moved", "HiddenAdURL=http://b", "moved"));
  log_.clear();
  platform_.ClickButton("A", "Next");  // past the last row: both fields empty
  EXPECT_THAT(log_, ElementsAre("HiddenAdURL=", "HiddenInterval=", "moved"));
  log_.clear();
  // The move before this one went from the last row to EOF, which is allowed. Moving on from EOF
  // is error 3000, and it is raised before any field is touched.
  platform_.ClickButton("A", "Next");  // MoveNext at EOF
  EXPECT_TRUE(log_.empty());
  EXPECT_THAT(platform_.Lines("ReportError"),
              ElementsAre(::testing::AllOf(HasSubstr("ReportError 3000"), HasSubstr("MoveNext"),
                                           HasSubstr("table ADS in " + db_))));
}

// The wrap: an empty address moves the record set back to the first row from inside the
// refill; whatever the order of the fields, each takes the row current at its turn.
TEST_F(RefillTest, MoveInsideAChangeHandlerWinsOverTheOuterMove) {
  struct Case {
    const char* name;
    std::vector<std::string> fields;
    // What the second Next should log, the one that leaves the last row.
    std::vector<std::string> log;
  };
  const Case kCases[] = {
      {"address first",
       {"HiddenAdURL", "HiddenInterval"},
       {"HiddenAdURL=", "HiddenAdURL=http://a", "HiddenInterval=1", "after MoveFirst: http://a",
        "moved"}},
      {"interval first",
       {"HiddenInterval", "HiddenAdURL"},
       {"HiddenInterval=", "HiddenAdURL=", "HiddenInterval=1", "HiddenAdURL=http://a",
        "after MoveFirst: http://a", "moved"}},
  };
  TessalyRows rows;
  rows.ads = {{std::string("http://a"), int64_t{1}}, {std::string("http://b"), int64_t{2}}};
  CreateTessaly(db_, rows);
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    definitions_.clear();
    log_.clear();
    Build(c.fields, [this](ProbeWindow& w) {
      w.OnChange("HiddenAdURL", [this, &w] {
        log_.push_back("HiddenAdURL=" + w.text_box("HiddenAdURL").Text());
        if (w.text_box("HiddenAdURL").Text().empty()) {
          w.data_source("ADOAdsFill").Recordset().MoveFirst();
          log_.push_back("after MoveFirst: " + w.text_box("HiddenAdURL").Text());
        }
      });
    });
    Start();
    platform_.ClickButton("A", "Next");  // to http://b
    log_.clear();
    platform_.ClickButton("A", "Next");  // past the end, and back to the first row
    EXPECT_EQ(log_, c.log);
    EXPECT_EQ(W("A").text_box("HiddenAdURL").Text(), "http://a");
    EXPECT_EQ(W("A").text_box("HiddenInterval").Text(), "1");
    // The inner move decided where the record set stands: at the first row, not at the end the
    // outer move had reached.
    EXPECT_FALSE(W("A").data_source("ADOAdsFill").Recordset().Eof());
  }
}

TEST_F(RefillTest, ErrorInAChangeHandlerStopsTheMoveAndItsCaller) {
  TessalyRows rows;
  rows.ads = {{std::string("http://a"), int64_t{1}}, {std::string("http://b"), int64_t{2}}};
  CreateTessaly(db_, rows);
  Build({"HiddenAdURL", "HiddenInterval"}, [this](ProbeWindow& w) {
    w.OnChange("HiddenAdURL", [this, &w] {
      log_.push_back("HiddenAdURL=" + w.text_box("HiddenAdURL").Text());
      if (w.text_box("HiddenAdURL").Text() == "http://b") {
        // "b" is no number, so this raises error 13. It passes through the refill, MoveNext and
        // the click handler: the log lacks "moved", and HiddenInterval is never set to 2.
        frame::TextToNumber("b", w.numbers(), "the text of HiddenAdURL");
        log_.push_back("handler went on");
      }
    });
  });
  Start();
  log_.clear();
  platform_.TakeTranscript();
  platform_.ClickButton("A", "Next");
  // Neither the rest of the handler, nor the refill of the next field, nor the mover goes on.
  EXPECT_THAT(log_, ElementsAre("HiddenAdURL=http://b"));
  EXPECT_THAT(platform_.TakeTranscript(),
              ElementsAre("> Click A.Next", "SetText A.HiddenAdURL \"http://b\"",
                          "ReportError 13 \"Type mismatch: \\\"b\\\" is not a number (the text "
                          "of HiddenAdURL)\"",
                          "> Close box by OK", "DestroyWindow A", "Quit 1"));
}

// A bound number is shown with the platform's decimal sign, here a comma: 2.5 becomes "2,5". One
// third is cut to 15 significant digits, and a Null gives an empty text.
TEST_F(FrameTest, BoundFieldsShowNumbersInTheUsersFormat) {
  std::vector<jet::TableSpec> tables = TessalyTables({});
  tables.push_back({"NUMS",
                    {{"Whole", jet::ColumnType::kLong, 0}, {"Real", jet::ColumnType::kDouble, 0}},
                    {{int64_t{-32768}, 2.5}, {jet::Null{}, 1.0 / 3.0}}});
  CreateDatabaseOrFail(db_, tables);
  // Replaced before Start, so that the program is made with a platform that already has this
  // format.
  platform_ = ScriptedPlatform(frame::NumberFormat{","});
  Define("A",
         {Button("Next"), Control("W", ControlKind::kTextBox), Control("R", ControlKind::kTextBox),
          Control("Src", ControlKind::kDataSource)},
         {{"Src", "NUMS", {{"W", "Whole"}, {"R", "Real"}}, {}}}, [](ProbeWindow& w) {
           w.OnClick("Next", [&w](int) { w.data_source("Src").Recordset().MoveNext(); });
         });
  Start();
  EXPECT_EQ(platform_.Text("A", "W"), "-32768");
  EXPECT_EQ(platform_.Text("A", "R"), "2,5");
  platform_.ClickButton("A", "Next");
  EXPECT_EQ(platform_.Text("A", "W"), "");
  EXPECT_EQ(platform_.Text("A", "R"), "0,333333333333333");
}

// The binding works in one direction, from the record to the box. Typing raises Change with the
// new text, but the bound column keeps its value.
TEST_F(FrameTest, TypingRaisesChangeWithoutWritingTheDatabase) {
  TessalyRows rows;
  CreateTessaly(db_, rows);
  Define("A", {Control("Box", ControlKind::kTextBox), Control("Src", ControlKind::kDataSource)},
         {{"Src", "CKSUM", {{"Box", "UserAgree"}}, {}}}, [this](ProbeWindow& w) {
           w.OnChange("Box", [this, &w] { log_.push_back(w.text_box("Box").Text()); });
         });
  Start();
  const std::vector<uint8_t> before = ReadBytes(db_);
  // Drops what the fill on opening may have logged, so that only the typed text counts.
  log_.clear();
  platform_.Type("A", "Box", "edited");
  EXPECT_THAT(log_, ElementsAre("edited"));
  EXPECT_EQ(ReadBytes(db_), before);
}

}  // namespace
}  // namespace quorvane::testing
