// The program object: the two program-wide window references, start-up, End, event delivery
// and the error policy. The only place that catches; every event from the platform enters
// through its EventSink methods.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/frame/platform.h"

namespace quorvane::frame {

class Window;

// One of the program's windows: its name and how its one instance is made.
struct WindowClass {
  std::string name;
  std::function<std::unique_ptr<Window>(class Program&)> create;
};

// The run: starting (Start), running (events delivered), ended.
//
// Entry point. Start and every EventSink method are the one entry point: an event is dropped
// once the program has ended, and also when it arrives while a handler is still running (only
// a modal box's own event loop can deliver one then: ticks, which are thereby dropped while a
// message box or the error report is open). Otherwise its handler runs to its end; nested work
// (Show running a load handler, a move running change handlers) is a plain call inside it.
//
// Error policy. A RuntimeError unwinds to the entry point (the handlers waiting on the failing
// one never go on), the platform shows the report, then the program ends with status 1. End
// unwinds the same way (EndRequest) and ends with status 0. Ending: every window with a
// platform window is destroyed, then Platform::Quit(status) is called once. Any other
// exception reaching the entry point is reported as a run-time error too (kOutOfMemory for
// std::bad_alloc, kInternalError otherwise).
//
// Closing by the user unloads the window at once. The program then ends with status 0 when no
// window is loaded, and also when the windows still loaded are all hidden (closing the main
// window while the agreement window is hidden after I AGREE): the program never goes on
// without a visible window.
//
// An end requested by the system (EndRequested) ends the program as End does, with status 0;
// requested while a handler runs (a modal box is open), it is kept and ends the program once
// that handler is over, with the status the handler leaves (1 after a run-time error).
//
// Waiting. A handler's call that may wait long (the write waiting for another program's lock)
// waits through Await: the handler still runs to its end before any other, but the windows go
// on painting. A window the user closes meanwhile is the user's last word: when the wait is
// over, the program ends as by End if no other window is visible (the handler does not go on);
// otherwise the close takes effect once the handler has returned.
class Program : public EventSink {
 public:
  // `platform` must outlive the Program. `windows` lists the window classes by name;
  // `startup_window` names the one Start loads and shows.
  Program(Platform& platform, std::vector<WindowClass> windows, std::string startup_window);
  ~Program() override;

  // Start-up: creates and loads the start-up window (its Form_Load runs), then makes it
  // visible and active. A run-time error here is reported (before any window is visible) and
  // ends the program.
  void Start();

  // True once the program has ended (End, a run-time error after its report, or the last
  // loaded window closed); every later event is dropped.
  bool ended() const;
  // 0 after End or the last window closed; 1 after a run-time error.
  int exit_status() const;

  // EventSink.
  void Click(std::string_view window, std::string_view control, int argument) override;
  void ListChosen(std::string_view window, std::string_view control, int index) override;
  void TextEdited(std::string_view window, std::string_view control,
                  std::string_view text) override;
  void TimerTick(std::string_view window, std::string_view control) override;
  void Closed(std::string_view window) override;
  void EndRequested() override;

  // ---- For windows and their handlers ----------------------------------------------------

  // The program-wide reference named `name`: the instance, created (not loaded) on first use.
  // REQUIRES: `name` is one of the window classes.
  Window& window(std::string_view name);
  // The instance if it has been created, else null (creates nothing).
  Window* FindWindow(std::string_view name) const;
  // End: unwinds to the entry point and ends the program with status 0. Never returns.
  [[noreturn]] void End();
  // The modal message box; ticks arriving while it is open are dropped. A failing platform
  // call raises kPlatformCallFailed.
  void MessageBox(std::string_view text, std::string_view title);
  // Runs `work` (see Waiting above) through Platform::RunWaiting, and rethrows what it throws.
  // `closed` becomes true, from this thread while `work` may run on another, when the user
  // closes a window meanwhile: what `work` has not done yet it may leave undone.
  void Await(const std::function<void(const std::atomic<bool>& closed)>& work);

  Platform& platform() const;
  // The user's number format, taken from the platform once, at construction.
  const NumberFormat& numbers() const;

 private:
  struct State;
  // The entry point: runs `event` unless the program has ended or a handler is running, and
  // applies the error policy to whatever it throws.
  void Deliver(const std::function<void()>& event);
  void Report(int number, std::string_view description);
  // Every window that has a platform window is destroyed (no event of it follows), then the
  // platform leaves its event loop.
  void Finish(int status);

  std::unique_ptr<State> state_;
};

}  // namespace quorvane::frame
