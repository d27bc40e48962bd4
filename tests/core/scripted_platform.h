// A frame::Platform for tests: records every call as a line of a transcript, keeps what a
// real window system would show, lets a test act as the user (click, choose, type, close),
// runs timers on a virtual clock, answers modal boxes from a queue, and fails chosen calls.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame/platform.h"

namespace quorvane::testing {

class ScriptedPlatform : public frame::Platform {
 public:
  // How the user closes a modal box; the program cannot tell them apart.
  enum class BoxClose { kOk, kEnter, kEsc, kCloseBox };

  explicit ScriptedPlatform(frame::NumberFormat numbers = {});
  ~ScriptedPlatform() override;

  // Where user actions and ticks go (the Program). Until set, they are dropped.
  void SetSink(frame::EventSink* sink) { sink_ = sink; }

  // ---- The transcript ------------------------------------------------------------------
  // One line per platform call, e.g. "CreateWindow UserAgreement", "ShowWindow Tessaly",
  // "SetText UserAgreement.AgreeText \"...\"", "SetTimerEnabled Tessaly.Timer1 true",
  // "Navigate Tessaly.AdBrowser \"http://a\"", "MessageBox \"WARNING!\" \"text\"",
  // "ReportError 3000 \"...\"", "DestroyWindow Tessaly", "Quit 0"; a call made to fail ends in
  // " -> fails". User actions and ticks are lines starting with "> ", e.g.
  // "> Click UserAgreement.AgreeBtn", "> Tick Tessaly.Timer1 @2000".
  const std::vector<std::string>& Transcript() const { return transcript_; }
  // The lines since the last call of TakeTranscript (or since the start).
  std::vector<std::string> TakeTranscript();
  // Only the lines that start with `prefix`.
  std::vector<std::string> Lines(std::string_view prefix) const;

  // ---- What is on screen -----------------------------------------------------------------
  bool Exists(std::string_view window) const;
  bool Visible(std::string_view window) const;
  // The active window (the one last shown), "" when none.
  std::string Active() const { return active_; }
  const frame::WindowDesign* Design(std::string_view window) const;
  // Text of a text box or list edit area (the design's text until SetText).
  std::string Text(std::string_view window, std::string_view control) const;
  std::vector<std::string> Entries(std::string_view window, std::string_view control) const;
  bool TimerEnabled(std::string_view window, std::string_view control) const;
  std::string LastNavigated(std::string_view window, std::string_view control) const;
  std::optional<int> quit_status() const { return quit_status_; }
  bool modal_open() const { return modal_depth_ > 0; }

  // ---- Acting as the user ---------------------------------------------------------------
  void ClickButton(std::string_view window, std::string_view control);
  void ClickList(std::string_view window, std::string_view control, frame::ListPart part);
  // Chooses entry `index` as a click on the entries does: ListChosen, then the click.
  void ChooseListEntry(std::string_view window, std::string_view control, int index);
  void Type(std::string_view window, std::string_view control, std::string_view text);
  void Close(std::string_view window);
  // The system asks the program to end (as a termination signal does).
  void RequestEnd();
  // Moves the virtual clock on by `ms`, delivering every tick that falls due on the way, in
  // time order (timers due at the same moment in the order they were enabled). A timer ticks
  // at whole multiples of its interval after the moment it was last enabled.
  void AdvanceClock(int64_t ms);
  int64_t now_ms() const { return now_ms_; }

  // ---- Modal boxes ---------------------------------------------------------------------
  // The next message box or error report is closed by `how`; `while_open` runs first, while
  // the box is open (advance the clock there to see what happens behind the box). A box with
  // nothing queued is closed by OK.
  void QueueBoxAnswer(BoxClose how, std::function<void()> while_open = {});

  // ---- Waiting calls -------------------------------------------------------------------
  // The next RunWaiting runs `step` first, as what the user does while the call waits (close
  // a window, click); then the call itself. RunWaiting records no transcript line.
  void WhileWaiting(std::function<void()> step) { while_waiting_ = std::move(step); }
  // How many calls ran through RunWaiting.
  int waits() const { return waits_; }

  // ---- Failures ------------------------------------------------------------------------
  // Makes the next call of `call` (the transcript's first word: "CreateWindow", "ShowWindow",
  // "SetText", ...) whose transcript line contains `containing` report failure.
  void FailNext(std::string call, std::string containing = "");

  // frame::Platform.
  frame::NumberFormat Numbers() const override { return numbers_; }
  bool CreateWindow(const frame::WindowDesign& design) override;
  bool ShowWindow(std::string_view window) override;
  bool HideWindow(std::string_view window) override;
  void DestroyWindow(std::string_view window) override;
  bool SetText(std::string_view window, std::string_view control, std::string_view text) override;
  bool SetListEntries(std::string_view window, std::string_view control,
                      const std::vector<std::string>& entries) override;
  bool SetTimerEnabled(std::string_view window, std::string_view control, bool enabled) override;
  bool Navigate(std::string_view window, std::string_view control,
                std::string_view address) override;
  bool MessageBox(std::string_view text, std::string_view title) override;
  void ReportError(int number, std::string_view description) override;
  void RunWaiting(const std::function<void()>& work) override;
  void Quit(int exit_status) override;

 private:
  struct Control {
    frame::ControlKind kind = frame::ControlKind::kTextBox;
    std::string text;
    std::vector<std::string> entries;
    int interval_ms = 0;
    bool enabled = false;
    int64_t next_tick_ms = 0;
    uint64_t enabled_order = 0;
    std::string last_address;
  };
  struct WindowState {
    frame::WindowDesign design;
    bool visible = false;
    std::map<std::string, Control, std::less<>> controls;
  };

  // Records `line`; false (and " -> fails" appended) when a FailNext matches it.
  bool Record(std::string line);
  void RunBox();
  // Marks the last line as refused for `why` (a call on a window or control that does not
  // exist, which the real window system would refuse too) and returns false.
  bool Refuse(std::string_view why);
  Control* FindControl(std::string_view window, std::string_view control);
  const Control* FindControl(std::string_view window, std::string_view control) const;

  frame::NumberFormat numbers_;
  frame::EventSink* sink_ = nullptr;
  std::vector<std::string> transcript_;
  size_t taken_ = 0;
  std::map<std::string, WindowState, std::less<>> windows_;
  std::string active_;
  std::optional<int> quit_status_;
  int64_t now_ms_ = 0;
  uint64_t enable_counter_ = 0;
  int modal_depth_ = 0;
  struct Answer {
    BoxClose how;
    std::function<void()> while_open;
  };
  std::deque<Answer> answers_;
  struct Failure {
    std::string call;
    std::string containing;
  };
  std::vector<Failure> failures_;
  std::function<void()> while_waiting_;
  int waits_ = 0;
};

// Quotes `text` for a transcript line: "..." with \n, \r, \t, \" and \\ escaped.
std::string Quote(std::string_view text);

}  // namespace quorvane::testing
