/*
 * Carries platform events to the windows and decides when the run ends. An event method hands its
 * work as a lambda to Deliver, which runs one handler at a time, turns what it throws into an exit
 * status and then calls Finish. What arrives in the middle of a handler is dropped, except an end
 * request, or a close during Await: State records these, and Await and Deliver act on them later.
 */
#include "core/frame/program.h"

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <utility>

#include "core/frame/runtime_error.h"
#include "core/frame/window.h"

namespace quorvane::frame {

struct Program::State {
  State(Platform& p, std::vector<WindowClass> c, std::string startup)
      : platform(p),
        numbers(p.Numbers()),
        classes(std::move(c)),
        startup_window(std::move(startup)) {}

  Platform& platform;
  NumberFormat numbers;
  std::vector<WindowClass> classes;
  std::string startup_window;
  // The program-wide references, in order of creation; empty until first use.
  std::vector<std::unique_ptr<Window>> windows;
  bool started = false;
  bool running_handler = false;
  // An EndRequested that came while a handler ran.
  bool end_requested = false;
  // While a handler waits in Await: the windows the user closed meanwhile.
  bool awaiting = false;
  // Atomic because Closed and EndRequested set it while `work` may be reading it on another
  // thread; the plain fields around it have no such protection.
  std::atomic<bool> closed_while_awaiting{false};
  std::vector<std::string> closes_held;
  bool ended = false;
  int exit_status = 0;
};

Program::Program(Platform& platform, std::vector<WindowClass> windows, std::string startup_window)
    : state_(std::make_unique<State>(platform, std::move(windows), std::move(startup_window))) {}

Program::~Program() = default;

bool Program::ended() const { return state_->ended; }
int Program::exit_status() const { return state_->exit_status; }
Platform& Program::platform() const { return state_->platform; }
const NumberFormat& Program::numbers() const { return state_->numbers; }

Window* Program::FindWindow(std::string_view name) const {
  for (auto& w : state_->windows) {
    if (w->name() == name) return w.get();
  }
  return nullptr;
}

Window& Program::window(std::string_view name) {
  if (Window* w = FindWindow(name)) return *w;
  for (const WindowClass& c : state_->classes) {
    if (c.name == name) {
      // The vector holds pointers, so a Window& handed out earlier stays valid when another window
      // makes the vector grow.
      state_->windows.push_back(c.create(*this));
      return *state_->windows.back();
    }
  }
  // Thrown inside a handler, this reaches Deliver as a std::exception: kInternalError is reported
  // and the run ends with status 1.
  throw std::logic_error("no window class named " + std::string(name));
}

void Program::End() { throw EndRequest{}; }

void Program::MessageBox(std::string_view text, std::string_view title) {
  if (!state_->platform.MessageBox(text, title)) {
    throw RuntimeError::PlatformCallFailed("MessageBox \"" + std::string(title) + "\"", "");
  }
}

void Program::Await(const std::function<void(const std::atomic<bool>& closed)>& work) {
  State& st = *state_;
  st.awaiting = true;
  st.closed_while_awaiting = false;
  std::exception_ptr failure;
  try {
    st.platform.RunWaiting([&] { work(st.closed_while_awaiting); });
  } catch (...) {
    // Held back because an end request or a close during the wait goes first: when End throws
    // below, this failure is dropped and the run ends with status 0 and no report.
    failure = std::current_exception();
  }
  st.awaiting = false;
  if (st.end_requested) End();
  // Await never empties closes_held, so closes from an earlier wait of the same handler count too.
  // With two windows visible, closing one lets the handler go on; closing the other in a later
  // wait leaves none, and End throws.
  if (!st.closes_held.empty()) {
    bool other_visible = false;
    for (auto& w : st.windows) {
      const bool closed = std::find(st.closes_held.begin(), st.closes_held.end(), w->name()) !=
                          st.closes_held.end();
      other_visible = other_visible || (w->visible() && !closed);
    }
    // The close was the user's last word on what the handler was doing.
    if (!other_visible) End();
  }
  if (failure) std::rethrow_exception(failure);
}

void Program::Start() {
  if (state_->started) return;
  state_->started = true;
  Deliver([this] {
    Window& startup = window(state_->startup_window);
    startup.Load();
    startup.MakeVisible();
  });
}

void Program::Click(std::string_view window, std::string_view control, int argument) {
  Deliver([&] {
    Window* w = FindWindow(window);
    if (w != nullptr && w->loaded()) w->Dispatch(control, Event::kClick, argument);
  });
}

void Program::ListChosen(std::string_view window, std::string_view control, int index) {
  Deliver([&] {
    Window* w = FindWindow(window);
    if (w != nullptr && w->loaded()) w->DeliverListChosen(control, index);
  });
}

void Program::TextEdited(std::string_view window, std::string_view control, std::string_view text) {
  Deliver([&] {
    Window* w = FindWindow(window);
    if (w != nullptr && w->loaded()) w->DeliverTextEdited(control, text);
  });
}

void Program::TimerTick(std::string_view window, std::string_view control) {
  Deliver([&] {
    Window* w = FindWindow(window);
    if (w != nullptr && w->loaded()) w->DeliverTimerTick(control);
  });
}

void Program::Closed(std::string_view window) {
  // The waiting handler keeps running_handler set, so Deliver would drop this close; it is held
  // here, and the flag lets `work` stop early.
  if (state_->awaiting) {
    state_->closes_held.emplace_back(window);
    state_->closed_while_awaiting = true;
    return;
  }
  Deliver([&] {
    Window* w = FindWindow(window);
    // A hidden window cannot be closed by the user; a report for one is stale.
    if (w == nullptr || !w->visible()) return;
    w->UnloadByUser();
    bool any_visible = false;
    for (auto& other : state_->windows) any_visible = any_visible || other->visible();
    if (!any_visible) End();
  });
}

void Program::EndRequested() {
  if (state_->ended) return;
  if (state_->running_handler) {
    state_->end_requested = true;
    // A handler's wait leaves what it has not done yet, as for a window closed meanwhile.
    if (state_->awaiting) state_->closed_while_awaiting = true;
    return;
  }
  Deliver([this] { End(); });
}

void Program::Deliver(const std::function<void()>& event) {
  if (state_->ended || state_->running_handler) return;
  state_->running_handler = true;
  int status = -1;
  // RuntimeError and std::bad_alloc derive from std::exception, so their clauses must come before
  // the general one; EndRequest does not, and needs its own.
  try {
    event();
  } catch (const EndRequest&) {
    status = 0;
  } catch (const RuntimeError& e) {
    Report(e.number(), e.description());
    status = 1;
  } catch (const std::bad_alloc&) {
    Report(kOutOfMemory, "Out of memory");
    status = 1;
  } catch (const std::exception& e) {
    Report(kInternalError, std::string("Internal error: ") + e.what());
    status = 1;
  }
  // Must be cleared before the held closes are replayed: Closed goes through Deliver, which drops
  // events while it is set.
  state_->running_handler = false;
  if (status < 0 && state_->end_requested) status = 0;
  if (status >= 0) {
    Finish(status);
    return;
  }
  // Closes that came while the handler waited, with another window left visible: now.
  std::vector<std::string> closes = std::move(state_->closes_held);
  // Emptied first because each Closed below comes back through Deliver to this point. A name held
  // twice does nothing the second time, as its window is no longer visible; once a close ends the
  // run, the rest are dropped.
  state_->closes_held.clear();
  for (const std::string& window : closes) Closed(window);
}

void Program::Report(int number, std::string_view description) {
  // running_handler stays set: ticks that the report's event loop delivers are dropped.
  state_->platform.ReportError(number, description);
}

void Program::Finish(int status) {
  // Set first: running_handler is already clear here, so only this flag makes Deliver drop events
  // that arrive while the windows are destroyed.
  state_->ended = true;
  state_->exit_status = status;
  for (auto& w : state_->windows) w->Destroy();
  state_->platform.Quit(status);
}

}  // namespace quorvane::frame
