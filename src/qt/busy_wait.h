// A call that may wait long, made while the program's windows stay alive: the call runs on a
// thread of its own while the GUI thread goes on painting in a loop of its own, and no input
// reaches the windows' controls meanwhile.
#pragma once

#include <functional>

namespace quorvane::qt {

// Runs `work` on another thread and returns when it has returned, rethrowing what it threw.
// Meanwhile this thread's event loop runs (paints, timers, a window's close request) with the
// busy cursor over the program's windows, and mouse, keyboard, touch and tablet input to them
// is dropped, not held back for later: a click made during the wait presses nothing.
void RunWhileBusy(const std::function<void()>& work);

}  // namespace quorvane::qt
