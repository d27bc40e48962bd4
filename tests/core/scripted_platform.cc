#include "tests/core/scripted_platform.h"

#include <utility>

namespace quorvane::testing {

// Escapes line breaks, tabs, quotes and backslashes, so that any text stays on one transcript line
// and its end is clear. A text of a, line feed, b becomes "a\nb" with a visible backslash and n.
std::string Quote(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

namespace {

// Joins the two as they appear in the transcript: W and ChatSelecter give W.ChatSelecter.
std::string Name(std::string_view window, std::string_view control) {
  return std::string(window) + "." + std::string(control);
}

const char* CloseName(ScriptedPlatform::BoxClose how) {
  switch (how) {
    case ScriptedPlatform::BoxClose::kOk:
      return "OK";
    case ScriptedPlatform::BoxClose::kEnter:
      return "Enter";
    case ScriptedPlatform::BoxClose::kEsc:
      return "Esc";
    case ScriptedPlatform::BoxClose::kCloseBox:
      return "its close box";
  }
  // Reached only by a value outside the enumeration, since the switch covers each named one.
  return "?";
}

}  // namespace

ScriptedPlatform::ScriptedPlatform(frame::NumberFormat numbers) : numbers_(std::move(numbers)) {}
ScriptedPlatform::~ScriptedPlatform() = default;

// Returns the lines added since the previous call. The transcript itself is kept and only taken_
// moves: if five lines were taken and two follow, the next call returns those two.
std::vector<std::string> ScriptedPlatform::TakeTranscript() {
  std::vector<std::string> lines(transcript_.begin() + static_cast<std::ptrdiff_t>(taken_),
                                 transcript_.end());
  taken_ = transcript_.size();
  return lines;
}

// Searches the whole transcript, including lines already taken. The match is by plain prefix, so
// "ShowWindow W" also finds a window named W2.
std::vector<std::string> ScriptedPlatform::Lines(std::string_view prefix) const {
  std::vector<std::string> lines;
  for (const std::string& line : transcript_) {
    if (line.starts_with(prefix)) lines.push_back(line);
  }
  return lines;
}

// Writes the line and decides whether the call may go ahead; on false the caller must return
// without changing any state. The first planned failure that matches is used up, so each FailNext
// spoils one call.
bool ScriptedPlatform::Record(std::string line) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    // The added space keeps a planned "Show" from matching "ShowWindow W", while "SetText W.Box"
    // can still narrow the plan to one control.
    const bool call_matches = line == it->call || line.starts_with(it->call + " ");
    if (call_matches && line.find(it->containing) != std::string::npos) {
      // Erasing invalidates the iterator, which is harmless only because the loop is left at once.
      failures_.erase(it);
      transcript_.push_back(std::move(line) + " -> fails");
      return false;
    }
  }
  transcript_.push_back(std::move(line));
  return true;
}

// Marks the last transcript line as failed, so it must directly follow the Record that wrote it.
// The result reads, for example, "ShowWindow W -> fails (no such window)".
bool ScriptedPlatform::Refuse(std::string_view why) {
  transcript_.back() += " -> fails (" + std::string(why) + ")";
  return false;
}

// An empty containing matches any arguments. Planning the same failure twice makes two calls fail.
void ScriptedPlatform::FailNext(std::string call, std::string containing) {
  failures_.push_back({std::move(call), std::move(containing)});
}

bool ScriptedPlatform::Exists(std::string_view window) const {
  return windows_.find(window) != windows_.end();
}

bool ScriptedPlatform::Visible(std::string_view window) const {
  auto it = windows_.find(window);
  return it != windows_.end() && it->second.visible;
}

// The pointer leads into the stored window and must not be kept after that window is destroyed.
const frame::WindowDesign* ScriptedPlatform::Design(std::string_view window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second.design;
}

ScriptedPlatform::Control* ScriptedPlatform::FindControl(std::string_view window,
                                                         std::string_view control) {
  auto w = windows_.find(window);
  if (w == windows_.end()) return nullptr;
  auto c = w->second.controls.find(control);
  return c == w->second.controls.end() ? nullptr : &c->second;
}

const ScriptedPlatform::Control* ScriptedPlatform::FindControl(std::string_view window,
                                                               std::string_view control) const {
  // Shares the lookup with the overload above, which changes nothing, so casting away const does
  // no harm.
  return const_cast<ScriptedPlatform*>(this)->FindControl(window, control);
}

std::string ScriptedPlatform::Text(std::string_view window, std::string_view control) const {
  const Control* c = FindControl(window, control);
  // An unknown window or control gives the same empty result as an empty text; use Exists when the
  // difference matters.
  return c ? c->text : std::string();
}

std::vector<std::string> ScriptedPlatform::Entries(std::string_view window,
                                                   std::string_view control) const {
  const Control* c = FindControl(window, control);
  return c ? c->entries : std::vector<std::string>();
}

bool ScriptedPlatform::TimerEnabled(std::string_view window, std::string_view control) const {
  const Control* c = FindControl(window, control);
  return c != nullptr && c->enabled;
}

std::string ScriptedPlatform::LastNavigated(std::string_view window,
                                            std::string_view control) const {
  const Control* c = FindControl(window, control);
  return c ? c->last_address : std::string();
}

// ---- User actions ------------------------------------------------------------------------

void ScriptedPlatform::ClickButton(std::string_view window, std::string_view control) {
  transcript_.push_back("> Click " + Name(window, control));
  if (sink_) sink_->Click(window, control, 0);
}

void ScriptedPlatform::ClickList(std::string_view window, std::string_view control,
                                 frame::ListPart part) {
  transcript_.push_back("> Click " + Name(window, control) + " part " + std::to_string(part));
  if (sink_) sink_->Click(window, control, part);
}

void ScriptedPlatform::ChooseListEntry(std::string_view window, std::string_view control,
                                       int index) {
  transcript_.push_back("> Choose " + Name(window, control) + " entry " + std::to_string(index));
  // An index outside the entries leaves the text alone but is still reported to the sink.
  if (Control* c = FindControl(window, control);
      c != nullptr && index >= 0 && static_cast<size_t>(index) < c->entries.size()) {
    c->text = c->entries[static_cast<size_t>(index)];
  }
  // The choice is delivered before the click, so a click handler runs when the program already
  // knows the new entry.
  if (sink_) sink_->ListChosen(window, control, index);
  if (sink_) sink_->Click(window, control, frame::kListPartEntries);
}

void ScriptedPlatform::Type(std::string_view window, std::string_view control,
                            std::string_view text) {
  transcript_.push_back("> Type " + Name(window, control) + " " + Quote(text));
  // The control is updated before the sink is told, so a handler that looks at the platform finds
  // the new text. SetText, by contrast, raises no event.
  if (Control* c = FindControl(window, control)) c->text = std::string(text);
  if (sink_) sink_->TextEdited(window, control, text);
}

// Only reports the wish to close. The window stays in place until DestroyWindow is called.
void ScriptedPlatform::Close(std::string_view window) {
  transcript_.push_back("> Close " + std::string(window));
  if (sink_) sink_->Closed(window);
}

void ScriptedPlatform::RequestEnd() {
  transcript_.push_back("> EndRequested");
  if (sink_) sink_->EndRequested();
}

// Fires the timers due within ms in order of time. Timers of 300 and 500 ms enabled at 0, advanced
// by 1000, tick at 300, 500, 600, 900 and 1000.
void ScriptedPlatform::AdvanceClock(int64_t ms) {
  const int64_t target = now_ms_ + ms;
  // The search starts afresh after each tick, because a handler may enable or stop timers or
  // destroy windows.
  for (;;) {
    std::string window, control;
    int64_t due = 0;
    uint64_t order = 0;
    for (auto& [w_name, w] : windows_) {
      for (auto& [c_name, c] : w.controls) {
        // An interval of zero or less would never move the next tick forward, and the loop would
        // not end.
        if (c.kind != frame::ControlKind::kTimer || !c.enabled || c.interval_ms <= 0) continue;
        if (c.next_tick_ms > target) continue;
        // An empty window name means that no candidate is found yet. When two ticks fall at the
        // same moment, the timer enabled earlier goes first, which keeps transcripts repeatable.
        if (window.empty() || c.next_tick_ms < due ||
            (c.next_tick_ms == due && c.enabled_order < order)) {
          window = w_name;
          control = c_name;
          due = c.next_tick_ms;
          order = c.enabled_order;
        }
      }
    }
    if (window.empty()) break;
    // The clock stands at the tick's own time while the handler runs, so a timer it enables counts
    // from there and not from target.
    now_ms_ = due;
    Control* c = FindControl(window, control);
    // Done before the handler runs, since that may destroy the window and leave c dangling, or
    // restart the timer with a due time of its own.
    c->next_tick_ms += c->interval_ms;
    transcript_.push_back("> Tick " + Name(window, control) + " @" + std::to_string(now_ms_));
    if (sink_) sink_->TimerTick(window, control);
  }
  // Covers the rest of the span after the last tick, or all of it when none was due.
  now_ms_ = target;
}

// Answers are used in the order queued, one for each box. The callback runs while the box is open
// and may be empty.
void ScriptedPlatform::QueueBoxAnswer(BoxClose how, std::function<void()> while_open) {
  answers_.push_back({how, std::move(while_open)});
}

// ---- frame::Platform ---------------------------------------------------------------------

bool ScriptedPlatform::CreateWindow(const frame::WindowDesign& design) {
  // A planned failure returns here, before anything is stored, so the window does not exist
  // afterwards.
  if (!Record("CreateWindow " + design.name)) return false;
  WindowState state;
  state.design = design;
  for (const frame::ControlDesign& c : design.controls) {
    Control control;
    control.kind = c.kind;
    control.text = c.text;
    control.interval_ms = c.timer_interval_ms;
    state.controls[c.name] = std::move(control);
  }
  // A window of the same name is replaced, with its controls reset to the design.
  windows_[design.name] = std::move(state);
  return true;
}

bool ScriptedPlatform::ShowWindow(std::string_view window) {
  // Recorded before the window is looked up, so that Refuse has this call's line to mark.
  if (!Record("ShowWindow " + std::string(window))) return false;
  auto it = windows_.find(window);
  if (it == windows_.end()) return Refuse("no such window");
  it->second.visible = true;
  active_ = std::string(window);
  return true;
}

bool ScriptedPlatform::HideWindow(std::string_view window) {
  if (!Record("HideWindow " + std::string(window))) return false;
  auto it = windows_.find(window);
  if (it == windows_.end()) return Refuse("no such window");
  it->second.visible = false;
  // Hiding a window that is not the active one leaves the active one as it is.
  if (active_ == window) active_.clear();
  return true;
}

void ScriptedPlatform::DestroyWindow(std::string_view window) {
  // Written directly and not through Record, because this call has no result and cannot be made to
  // fail.
  transcript_.push_back("DestroyWindow " + std::string(window));
  windows_.erase(std::string(window));
  if (active_ == window) active_.clear();
}

bool ScriptedPlatform::SetText(std::string_view window, std::string_view control,
                               std::string_view text) {
  if (!Record("SetText " + Name(window, control) + " " + Quote(text))) return false;
  Control* c = FindControl(window, control);
  if (c == nullptr) return Refuse("no such control");
  c->text = std::string(text);
  return true;
}

bool ScriptedPlatform::SetListEntries(std::string_view window, std::string_view control,
                                      const std::vector<std::string>& entries) {
  std::string line = "SetListEntries " + Name(window, control);
  // All entries go on the line, so a planned failure can be tied to the text of one of them.
  for (const std::string& e : entries) line += " " + Quote(e);
  if (!Record(std::move(line))) return false;
  Control* c = FindControl(window, control);
  if (c == nullptr) return Refuse("no such control");
  c->entries = entries;
  return true;
}

bool ScriptedPlatform::SetTimerEnabled(std::string_view window, std::string_view control,
                                       bool enabled) {
  if (!Record("SetTimerEnabled " + Name(window, control) + (enabled ? " true" : " false"))) {
    return false;
  }
  Control* c = FindControl(window, control);
  if (c == nullptr || c->kind != frame::ControlKind::kTimer) return Refuse("no such timer");
  // Enabling a running timer again keeps its due time. A 1000 ms timer started at 0 and enabled
  // again at 400 still ticks at 1000; disabled and then enabled at 400, it ticks at 1400.
  if (enabled && !c->enabled) {
    c->next_tick_ms = now_ms_ + c->interval_ms;
    c->enabled_order = ++enable_counter_;
  }
  c->enabled = enabled;
  return true;
}

bool ScriptedPlatform::Navigate(std::string_view window, std::string_view control,
                                std::string_view address) {
  if (!Record("Navigate " + Name(window, control) + " " + Quote(address))) return false;
  Control* c = FindControl(window, control);
  if (c == nullptr) return Refuse("no such control");
  // Reached only on success, so after a failed call LastNavigated still gives the earlier address.
  c->last_address = std::string(address);
  return true;
}

void ScriptedPlatform::RunBox() {
  // Without a queued answer the box closes by OK, so tests that do not care about boxes need not
  // prepare for them.
  Answer answer{BoxClose::kOk, {}};
  if (!answers_.empty()) {
    // Taken off the queue before the callback runs, so a box opened from inside it gets the
    // following answer and not the same one.
    answer = std::move(answers_.front());
    answers_.pop_front();
  }
  ++modal_depth_;
  if (answer.while_open) answer.while_open();
  // Written after the callback, so whatever happened while the box was open stands between its
  // opening and closing lines.
  transcript_.push_back(std::string("> Close box by ") + CloseName(answer.how));
  --modal_depth_;
}

bool ScriptedPlatform::MessageBox(std::string_view text, std::string_view title) {
  std::string line = "MessageBox " + Quote(title) + " " + Quote(text);
  // A refused box never opens and leaves the queued answers for later ones.
  if (!Record(line)) return false;
  RunBox();
  return true;
}

void ScriptedPlatform::ReportError(int number, std::string_view description) {
  std::string line = "ReportError " + std::to_string(number) + " " + Quote(description);
  transcript_.push_back(line);
  // This box cannot be refused, but it takes a queued answer like any other, which matters when
  // counting answers.
  RunBox();
}

void ScriptedPlatform::RunWaiting(const std::function<void()>& work) {
  ++waits_;
  if (while_waiting_) {
    const std::function<void()> step = std::move(while_waiting_);
    while_waiting_ = nullptr;
    step();
  }
  work();
}

void ScriptedPlatform::Quit(int exit_status) {
  transcript_.push_back("Quit " + std::to_string(exit_status));
  // Just keeps the status; control returns to the caller and the test goes on.
  quit_status_ = exit_status;
}

}  // namespace quorvane::testing
