// The base of every window: the load states, Show and Hide with the load handler running inside
// them, closing by the user, the controls that exist while the window is loaded, and the table
// of its event handlers. It knows nothing of data: a data-bound window (data::BoundWindow)
// opens its data sources through the Bind hook.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/frame/controls.h"
#include "core/frame/platform.h"

namespace quorvane::frame {

class Program;

// The events that can have a handler. A window's own Load is Form_Load (a virtual function).
enum class Event { kClick, kChange, kTimer };

// States and transitions (the function that performs each):
//
//   (no instance) --first use of its reference [Program::window]--> kNotLoaded
//   kNotLoaded     --start-up [Program::Start: Load, then MakeVisible]--> kLoadedVisible
//   kNotLoaded     --Show [Load, then MakeVisible]----------------------> kLoadedVisible
//   kNotLoaded     --Hide [Load, then MakeInvisible]--------------------> kLoadedHidden
//   kLoadedHidden  --Show [MakeVisible]---------------------------------> kLoadedVisible
//   kLoadedVisible --Show [MakeVisible: only brought to the front]------> kLoadedVisible
//   kLoadedVisible --Hide [MakeInvisible]-------------------------------> kLoadedHidden
//   kLoadedVisible --closed by the user [UnloadByUser, no handler]------> kNotLoaded
//   any            --End / run-time error [Program: Destroy]------------> kNotLoaded, ended
//
// Load: the platform creates the window and its controls (CreateWindow); the state becomes
// kLoadedHidden; the core's control objects are made from the design rows; timers are enabled
// (every timer of a design is enabled with its interval, as the platform creates them stopped);
// Bind runs (a data-bound window opens its data sources there: first fill of its bound fields
// and lists, whose Change handlers run inside); then Form_Load runs to its end. A Hide inside that
// Form_Load hides a window that is not on screen yet, and the Show that started the load makes it
// visible afterwards.
//
// What holds: kNotLoaded has no platform window, no controls, nothing bound (Unbind has run)
// and cleared window-level variables; both loaded states have all of them. A hidden window is never
// closed by the user (such a report is ignored).
//
// How a window is written: data::BoundWindow (core/data/bound_window.h) shows it for the
// program's windows, which are all data-bound. The constructor passes the design (name,
// caption, controls front to back) and registers the handlers; it must not touch controls (none
// exist before the load). Handlers reach another window through program().window(name), which
// creates its instance on first use.
//
// Errors: every call here that fails raises a RuntimeError at that call; End throws
// EndRequest. Neither is ever caught in a window.
class Window {
 public:
  enum class State { kNotLoaded, kLoadedHidden, kLoadedVisible };

  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  const std::string& name() const { return design_.name; }
  State state() const { return state_; }
  bool loaded() const { return state_ != State::kNotLoaded; }
  bool visible() const { return state_ == State::kLoadedVisible; }

  // Show: loads the window when it is not loaded (Form_Load runs inside), then makes it
  // visible, maximized, active and in front of the other window.
  void Show();
  // Hide: loads the window when it is not loaded, then makes it invisible; it stays loaded.
  void Hide();

 protected:
  Window(Program& program, WindowDesign design);

  // The load handler; runs once per load, after the controls exist and Bind has run.
  virtual void Form_Load() {}
  // Load's hook between making the controls and Form_Load; a run-time error here fails the load.
  virtual void Bind() {}
  // Unloading's hook, after ClearVariables and while the controls still exist: whatever Bind
  // made must go here. Runs also after a load that failed halfway.
  virtual void Unbind() {}
  // The user chose entry `index` of list `control`; the platform already shows its text. The
  // frame's lists carry nothing, so only a window that gives its lists values acts on it.
  virtual void ListEntryChosen(std::string_view /*control*/, int /*index*/) {}
  // Resets the window-level variables (record set references above all) when the window is
  // unloaded or destroyed; they must not outlive the controls and data sources they refer to.
  virtual void ClearVariables() {}

  // The handler table. At most one handler per control and event; register in the constructor.
  // Click handlers get the event's argument (a ListPart for a list, 0 for a button).
  void OnClick(std::string_view control, std::function<void(int)> handler);
  void OnChange(std::string_view control, std::function<void()> handler);
  void OnTimer(std::string_view control, std::function<void()> handler);

  Program& program() const { return program_; }
  const NumberFormat& numbers() const;
  // `End` from inside a handler: never returns.
  [[noreturn]] void End();
  // The modal message box, OK button only, no icon; returns when the user has closed it.
  void MsgBox(std::string_view text, std::string_view title);

  // The loaded window's controls by name. Using one while the window is not loaded, or a name
  // the design lacks, raises kPlatformCallFailed.
  TextBox& text_box(std::string_view name);
  Timer& timer(std::string_view name);
  WebView& web_view(std::string_view name);
  ComboList& combo_list(std::string_view name);
  // The error those raise, for a window's own kinds of parts ("data source").
  [[noreturn]] void NoSuchControl(std::string_view kind, std::string_view name) const;

 private:
  friend class Program;
  friend class TextBox;
  friend class Timer;
  friend class WebView;
  friend class ComboList;

  struct Parts;  // everything that exists only while loaded

  Platform& platform() const;
  // The transitions of the diagram above.
  void Load();
  void MakeVisible();
  void MakeInvisible();
  // Closing by the user: destroyed at once, no handler, kNotLoaded.
  void UnloadByUser();
  // End or a run-time error: the platform window (if any) is destroyed, no event follows.
  void Destroy();
  // Calls the handler for (control, event), if there is one.
  void Dispatch(std::string_view control, Event event, int argument);
  // Event delivery from Program: the user typed, chose a list entry, a timer period passed.
  void DeliverTextEdited(std::string_view control, std::string_view text);
  void DeliverListChosen(std::string_view control, int index);
  void DeliverTimerTick(std::string_view control);
  // For controls.
  void RaiseChange(std::string_view control) { Dispatch(control, Event::kChange, 0); }
  [[noreturn]] void FailPlatformCall(std::string_view call, std::string_view control) const;

  Program& program_;
  WindowDesign design_;
  std::map<std::pair<std::string, Event>, std::function<void(int)>> handlers_;
  State state_ = State::kNotLoaded;
  bool platform_window_ = false;  // CreateWindow succeeded and DestroyWindow not yet called
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvane::frame
