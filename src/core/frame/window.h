// The base of the program's two windows (UserAgreement, Tessaly): the load states, Show and
// Hide with the load handler running inside them, closing by the user, the controls and data
// sources that exist while the window is loaded, and the table of its event handlers.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/data/data_source.h"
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
// each data source opens (first fill of its bound fields and lists, whose Change handlers run
// inside); then Form_Load runs to its end. A Hide inside that Form_Load hides a window that is
// not on screen yet, and the Show that started the load makes it visible afterwards.
//
// What holds: kNotLoaded has no platform window, no controls, no data sources and cleared
// window-level variables; both loaded states have all of them. A hidden window is never closed
// by the user (such a report is ignored).
//
// How a window is written (the agreement window is the model):
//
//   class AgreementWindow : public frame::Window {
//    public:
//     explicit AgreementWindow(frame::Program& program)
//         : Window(program, AgreementDesign(), {{"ADOAgree", "CKSUM",
//                                                {{"AgreeText", "UserAgree"}}, {}}}) {
//       OnClick("AgreeBtn", [this](int) { AgreeBtn_Click(); });
//       OnClick("DisagreeBtn", [this](int) { DisagreeBtn_Click(); });
//     }
//    protected:
//     void Form_Load() override { AgreeSet = &data_source("ADOAgree").Recordset(); ... }
//     void ClearVariables() override { AgreeSet = nullptr; }
//    private:
//     void AgreeBtn_Click();
//     data::Recordset* AgreeSet = nullptr;  // window-level variable
//   };
//
// The constructor takes only the Program, passes the design (name, caption, controls front to
// back, including a kDataSource row per data source) and the data sources' bindings, and
// registers the handlers; it must not touch controls (none exist before the load). Handlers
// reach the other window through program().window("Tessaly"), which creates its instance on
// first use. quorvane.cc registers each class with the Program by a factory:
//
//   {"Tessaly", [](frame::Program& p) { return std::make_unique<main_window::MainWindow>(p); }}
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
  // `data_sources`: one entry per kDataSource row of `design`, opened in this order.
  Window(Program& program, WindowDesign design, std::vector<data::DataSourceDesign> data_sources);

  // The load handler; runs once per load, after the controls and data sources exist.
  virtual void Form_Load() {}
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

  // The loaded window's controls and data sources by name. Using one while the window is not
  // loaded, or a name the design lacks, raises kPlatformCallFailed.
  TextBox& text_box(std::string_view name);
  Timer& timer(std::string_view name);
  WebView& web_view(std::string_view name);
  ComboList& combo_list(std::string_view name);
  data::DataSource& data_source(std::string_view name);
  // The bound list whose control is `name` (ChatSelecter).
  data::BoundList& bound_list(std::string_view name);

 private:
  friend class Program;
  friend class TextBox;
  friend class Timer;
  friend class WebView;
  friend class ComboList;

  struct Parts;  // everything that exists only while loaded

  Platform& platform() const;
  // Show/Hide step 1 and start-up step 2.
  void Load();
  // Show step 2.
  void MakeVisible();
  void MakeInvisible();
  // Closing by the user: destroyed at once, no handler, kNotLoaded.
  void UnloadByUser();
  // End or a run-time error: the platform window (if any) is destroyed, no event follows.
  void Destroy();
  // Calls the handler for (control, event), if there is one.
  void Dispatch(std::string_view control, Event event, int argument);
  bool HasHandler(std::string_view control, Event event) const;
  // Event delivery from Program: the user typed, chose a list entry, a timer period passed.
  void DeliverTextEdited(std::string_view control, std::string_view text);
  void DeliverListChosen(std::string_view control, int index);
  void DeliverTimerTick(std::string_view control);
  // For controls.
  void RaiseChange(std::string_view control) { Dispatch(control, Event::kChange, 0); }
  [[noreturn]] void FailPlatformCall(std::string_view call, std::string_view control) const;
  [[noreturn]] void NoSuchControl(std::string_view kind, std::string_view name) const;

  Program& program_;
  WindowDesign design_;
  std::vector<data::DataSourceDesign> data_source_designs_;
  std::map<std::pair<std::string, Event>, std::function<void(int)>> handlers_;
  State state_ = State::kNotLoaded;
  bool platform_window_ = false;  // CreateWindow succeeded and DestroyWindow not yet called
  std::unique_ptr<Parts> parts_;
};

}  // namespace quorvane::frame
