// The narrow seam between the program's core and the window system. The core owns every piece
// of state (load states, control texts, timer enablement, what a web view was handed); a
// Platform only draws it and reports what the user did, through EventSink. Implemented by
// src/qt/ and by the scripted test platform in tests/core/.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvane::frame {

enum class ControlKind {
  kTextBox,     // single- or multi-line text box
  kButton,      // push button
  kTimer,       // no geometry; ticks while enabled
  kDataSource,  // the ADO data control's navigation bar
  kComboList,   // the data-bound drop-down list
  kWebView,     // an embedded browser pane
};

// What a web view is for, which decides what its pages keep between runs and whether they may
// ask the user anything.
enum class WebViewRole {
  kBrowsing,  // pages the user chose: kept like a browser's, dialogs inside the view
  kBanner,    // pages the user did not choose: nothing kept, no dialogs
};

// One control as the window's design defines it. Geometry is in twips (1/1440 inch) from the top
// left corner of the client area.
struct ControlDesign {
  std::string name;
  ControlKind kind = ControlKind::kTextBox;
  int left = 0, top = 0, width = 0, height = 0;
  bool visible = true;
  int tab_index = -1;  // -1: takes no focus
  std::string text;    // caption of a button or data source; initial text of a text box or list
  bool multi_line = false;
  bool vertical_scroll_bar = false;
  int timer_interval_ms = 0;
  WebViewRole web_view_role = WebViewRole::kBrowsing;
  // What a screen reader says for the control, where neither its kind nor its text says it.
  std::string accessible_name{};
  std::string accessible_description{};
};

// A window's design. Controls run front to back: where two overlap, the first lies above.
struct WindowDesign {
  std::string name;  // "UserAgreement" or "Tessaly"
  std::string caption;
  int restored_client_width = 0, restored_client_height = 0;  // twips
  bool has_icon = false;
  std::vector<ControlDesign> controls;
};

// How the user's locale writes numbers; the Qt platform takes it from the system locale.
struct NumberFormat {
  std::string decimal_separator = ".";
};

// Every call returns false when the window system could not do it; the core turns that into
// the failing-platform-call run-time error at the call that failed. Calls that take a window
// name require that window to exist (CreateWindow done, DestroyWindow not yet).
class Platform {
 public:
  virtual ~Platform() = default;

  virtual NumberFormat Numbers() const = 0;

  // Creates the window and its controls, not yet on screen. Timers are created stopped: the
  // core enables each one with SetTimerEnabled once the window exists.
  [[nodiscard]] virtual bool CreateWindow(const WindowDesign& design) = 0;
  // Makes the window visible, maximized, active and in front of the program's other window.
  [[nodiscard]] virtual bool ShowWindow(std::string_view window) = 0;
  [[nodiscard]] virtual bool HideWindow(std::string_view window) = 0;
  // Destroys the window and its controls; no event of theirs is reported afterwards.
  virtual void DestroyWindow(std::string_view window) = 0;

  // The text of a text box, or the edit area of a list.
  [[nodiscard]] virtual bool SetText(std::string_view window, std::string_view control,
                                     std::string_view text) = 0;
  // The entries of a list, in order.
  [[nodiscard]] virtual bool SetListEntries(std::string_view window, std::string_view control,
                                            const std::vector<std::string>& entries) = 0;
  // Enabling starts a full period from now; enabling an enabled timer changes nothing.
  [[nodiscard]] virtual bool SetTimerEnabled(std::string_view window, std::string_view control,
                                             bool enabled) = 0;
  // Starts loading `address`, unchanged, and returns at once; runs no handler of the program.
  [[nodiscard]] virtual bool Navigate(std::string_view window, std::string_view control,
                                      std::string_view address) = 0;

  // A modal box with an OK button only and no icon; returns when the user has closed it, by
  // OK, Enter, Esc or its close box alike.
  [[nodiscard]] virtual bool MessageBox(std::string_view text, std::string_view title) = 0;
  // The run-time error report: modal, shows the number and the description; returns when the
  // user has closed it.
  virtual void ReportError(int number, std::string_view description) = 0;

  // Runs `work`, a call that may wait long (a write waiting for another program's lock on the
  // database), and returns once it has returned; an exception of `work` is thrown here. The
  // windows go on painting meanwhile and show the busy cursor, and no input reaches their
  // controls; a window's close request is reported as ever (EventSink::Closed).
  virtual void RunWaiting(const std::function<void()>& work) = 0;

  // The program has ended: leave the event loop with `exit_status`. Called once, after every
  // window has been destroyed.
  virtual void Quit(int exit_status) = 0;
};

// What the platform reports. The Program implements it; every call is one event entering the
// program's single entry point.
class EventSink {
 public:
  virtual ~EventSink() = default;

  // A click on a button, or on a part of a list (ListPart as the argument).
  virtual void Click(std::string_view window, std::string_view control, int argument) = 0;
  // The user chose entry `index` of a list (before the click notification for it arrives).
  virtual void ListChosen(std::string_view window, std::string_view control, int index) = 0;
  // The user changed the text of a text box by typing.
  virtual void TextEdited(std::string_view window, std::string_view control,
                          std::string_view text) = 0;
  // One period of an enabled timer has passed.
  virtual void TimerTick(std::string_view window, std::string_view control) = 0;
  // The user closed the window (close box, system menu, Alt+F4).
  virtual void Closed(std::string_view window) = 0;
  // The system asks the program to end (a logout, a service manager, `kill`): it ends as when
  // its last window is closed. Reported while a modal box is open, the platform closes the box
  // as its OK does, and the end comes once the handler that opened it is over.
  virtual void EndRequested() = 0;
};

// The parts of the list that a click can hit; the argument of its Click notification.
enum ListPart : int {
  kListPartButton = 0,
  kListPartEditArea = 1,
  kListPartEntries = 2,
};

}  // namespace quorvane::frame
