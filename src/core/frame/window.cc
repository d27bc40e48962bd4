/*
 * A window is loaded, shown, hidden and destroyed here, and events are routed to its handlers by
 * control name. Load builds the control objects from the design, and they live until Destroy drops
 * them together. Program delivers user events through the Deliver methods, which check that the
 * control exists before acting. Handlers are registered by name and event apart from the controls,
 * so they survive an unload and serve the next load.
 */
#include "core/frame/window.h"

#include <utility>

#include "core/frame/program.h"
#include "core/frame/runtime_error.h"

namespace quorvane::frame {

// std::less<> lets the maps be searched with a string_view without building a string first.
struct Window::Parts {
  std::map<std::string, std::unique_ptr<TextBox>, std::less<>> text_boxes;
  std::map<std::string, std::unique_ptr<Timer>, std::less<>> timers;
  std::map<std::string, std::unique_ptr<WebView>, std::less<>> web_views;
  std::map<std::string, std::unique_ptr<ComboList>, std::less<>> lists;
};

namespace {

template <typename Map>
auto* Find(Map& map, std::string_view name) {
  auto it = map.find(name);
  return it == map.end() ? nullptr : it->second.get();
}

}  // namespace

Window::Window(Program& program, WindowDesign design)
    : program_(program), design_(std::move(design)) {}

// Defined here because the unique_ptr needs the complete Parts type to delete it.
Window::~Window() = default;

Platform& Window::platform() const { return program_.platform(); }
const NumberFormat& Window::numbers() const { return program_.numbers(); }
void Window::End() { program_.End(); }
void Window::MsgBox(std::string_view text, std::string_view title) {
  program_.MessageBox(text, title);
}

void Window::OnClick(std::string_view control, std::function<void(int)> handler) {
  // Registering the same control and event again replaces the earlier handler.
  handlers_[{std::string(control), Event::kClick}] = std::move(handler);
}

void Window::OnChange(std::string_view control, std::function<void()> handler) {
  // The wrapper drops the argument, so that one table type can hold all three kinds of handler.
  handlers_[{std::string(control), Event::kChange}] = [h = std::move(handler)](int) { h(); };
}

void Window::OnTimer(std::string_view control, std::function<void()> handler) {
  handlers_[{std::string(control), Event::kTimer}] = [h = std::move(handler)](int) { h(); };
}

void Window::Dispatch(std::string_view control, Event event, int argument) {
  auto it = handlers_.find({std::string(control), event});
  // Having no handler is normal: the event is ignored, not treated as an error.
  if (it == handlers_.end()) return;
  it->second(argument);
}

void Window::Show() {
  // Load sets the loaded state before it runs Form_Load, so a Show or Hide called from there on
  // the same window does not start a second load.
  if (!loaded()) Load();
  MakeVisible();
}

void Window::Hide() {
  if (!loaded()) Load();
  MakeInvisible();
}

// REQUIRES: the window is not loaded. There is no check here; Show and Hide test it, and
// Program::Start calls this on a newly created window.
void Window::Load() {
  if (!platform().CreateWindow(design_)) {
    throw RuntimeError::PlatformCallFailed("CreateWindow", name());
  }
  // Set as soon as the platform window exists, so that Destroy removes it even if a later step of
  // the load throws.
  platform_window_ = true;
  state_ = State::kLoadedHidden;
  parts_ = std::make_unique<Parts>();

  std::vector<Timer*> timers;
  for (const ControlDesign& c : design_.controls) {
    switch (c.kind) {
      case ControlKind::kTextBox:
        parts_->text_boxes[c.name] = std::make_unique<TextBox>(*this, c.name, c.text);
        break;
      case ControlKind::kTimer: {
        auto timer = std::make_unique<Timer>(*this, c.name, c.timer_interval_ms);
        // The raw pointer stays good after the move below, since only ownership passes to the map.
        // The vector keeps design order, while the map sorts by name.
        timers.push_back(timer.get());
        parts_->timers[c.name] = std::move(timer);
        break;
      }
      case ControlKind::kWebView:
        parts_->web_views[c.name] = std::make_unique<WebView>(*this, c.name);
        break;
      case ControlKind::kComboList:
        parts_->lists[c.name] = std::make_unique<ComboList>(*this, c.name, c.text);
        break;
      case ControlKind::kButton:
      // These two get no control object, so the accessors below do not find them; a button's click
      // reaches its handler by name through Dispatch.
      case ControlKind::kDataSource:
        break;
    }
  }
  // A design's timers are enabled from the window's creation; an interval of 0 never ticks.
  for (Timer* timer : timers) {
    if (timer->Interval() > 0) timer->SetEnabled(true);
  }

  // Comes after the controls and before Form_Load: Bind may fill controls, and Form_Load can rely
  // on what Bind has opened.
  Bind();
  Form_Load();
}

void Window::MakeVisible() {
  if (!platform().ShowWindow(name())) throw RuntimeError::PlatformCallFailed("ShowWindow", name());
  // Reached only when the platform call succeeded, so a failed show leaves the old state.
  state_ = State::kLoadedVisible;
}

void Window::MakeInvisible() {
  if (!platform().HideWindow(name())) throw RuntimeError::PlatformCallFailed("HideWindow", name());
  state_ = State::kLoadedHidden;
}

void Window::UnloadByUser() { Destroy(); }

// May run on a window that was never loaded or is already unloaded, since Program::Finish calls it
// for every instance. The platform call is then skipped but both hooks still run, so their
// overrides must cope with having nothing to release.
void Window::Destroy() {
  if (platform_window_) platform().DestroyWindow(name());
  platform_window_ = false;
  state_ = State::kNotLoaded;
  ClearVariables();
  Unbind();
  // Last, because ClearVariables and Unbind may still refer to the controls.
  parts_.reset();
}

void Window::DeliverTextEdited(std::string_view control, std::string_view text) {
  if (!parts_) return;
  if (TextBox* box = Find(parts_->text_boxes, control)) box->UserEdited(std::string(text));
}

void Window::DeliverListChosen(std::string_view control, int index) {
  if (!parts_ || Find(parts_->lists, control) == nullptr) return;
  // The base class does nothing here; a derived window gives the choice its meaning.
  ListEntryChosen(control, index);
}

void Window::DeliverTimerTick(std::string_view control) {
  if (!parts_) return;
  Timer* timer = Find(parts_->timers, control);
  // A tick that was already on its way when the timer was stopped is not delivered.
  if (timer == nullptr || !timer->Enabled()) return;
  Dispatch(control, Event::kTimer, 0);
}

void Window::FailPlatformCall(std::string_view call, std::string_view control) const {
  throw RuntimeError::PlatformCallFailed(call, name(), control);
}

void Window::NoSuchControl(std::string_view kind, std::string_view control) const {
  // Tells a call made too early or too late from a wrong name. For a missing timer T in window W
  // the description reads "Platform call failed: using timer T, which the window lacks on W.T".
  if (!parts_) {
    throw RuntimeError::PlatformCallFailed("using " + std::string(kind) + " " +
                                               std::string(control) +
                                               " while the window is not loaded",
                                           name(), control);
  }
  throw RuntimeError::PlatformCallFailed(
      "using " + std::string(kind) + " " + std::string(control) + ", which the window lacks",
      name(), control);
}

TextBox& Window::text_box(std::string_view control) {
  TextBox* box = parts_ ? Find(parts_->text_boxes, control) : nullptr;
  // NoSuchControl never returns, so the dereference below always has an object. The reference is
  // good only until the window is unloaded; fetch it again after a new load.
  if (box == nullptr) NoSuchControl("text box", control);
  return *box;
}

Timer& Window::timer(std::string_view control) {
  Timer* timer = parts_ ? Find(parts_->timers, control) : nullptr;
  if (timer == nullptr) NoSuchControl("timer", control);
  return *timer;
}

WebView& Window::web_view(std::string_view control) {
  WebView* view = parts_ ? Find(parts_->web_views, control) : nullptr;
  if (view == nullptr) NoSuchControl("web view", control);
  return *view;
}

ComboList& Window::combo_list(std::string_view control) {
  ComboList* list = parts_ ? Find(parts_->lists, control) : nullptr;
  if (list == nullptr) NoSuchControl("list", control);
  return *list;
}

}  // namespace quorvane::frame
