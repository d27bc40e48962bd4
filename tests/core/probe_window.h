// A window for the frame's tests: its design, data sources, load handler and event handlers
// are whatever the test gives it, and it lets the test reach the protected window API.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/data/bound_window.h"
#include "core/data/database.h"
#include "core/frame/program.h"

namespace quorvane::testing {

class ProbeWindow : public data::BoundWindow {
 public:
  ProbeWindow(frame::Program& program, data::Database& database, frame::WindowDesign design,
              std::vector<data::DataSourceDesign> sources = {})
      : BoundWindow(program, database, std::move(design), std::move(sources)) {}

  std::function<void(ProbeWindow&)> load;
  int loads = 0;

  using BoundWindow::bound_list;
  using BoundWindow::data_source;
  using Window::End;
  using Window::MsgBox;
  using Window::numbers;
  using Window::OnChange;
  using Window::OnClick;
  using Window::OnTimer;
  using Window::program;
  using Window::text_box;
  using Window::timer;
  using Window::web_view;

 protected:
  void Form_Load() override {
    ++loads;
    if (load) load(*this);
  }
};

// A design named `name` with the given controls and nothing else.
inline frame::WindowDesign ProbeDesign(std::string name,
                                       std::vector<frame::ControlDesign> controls = {}) {
  frame::WindowDesign design;
  design.name = std::move(name);
  design.caption = design.name;
  design.controls = std::move(controls);
  return design;
}

inline frame::ControlDesign Control(std::string name, frame::ControlKind kind,
                                    int timer_interval_ms = 0) {
  frame::ControlDesign c;
  c.name = std::move(name);
  c.kind = kind;
  c.timer_interval_ms = timer_interval_ms;
  return c;
}

}  // namespace quorvane::testing
