/*
 * Builds the main window's design as plain data and the address of the instructions page.
 * TessalyDesign appends the controls from front to back, then sets by name the accessible texts of
 * the three visible ones. The address takes its host from a macro, without which the build stops.
 */
#include "core/windows/design.h"

#ifndef QUORVANE_INSTRUCTIONS_HOST
#error "QUORVANE_INSTRUCTIONS_HOST must be set by the build"
#endif

namespace quorvane::main_window {
namespace {

using frame::ControlDesign;
using frame::ControlKind;

// Fills the fields the controls here have in common; the timer's period and the banner role are
// set by the caller afterwards.
ControlDesign Control(std::string_view name, ControlKind kind, int left, int top, int width,
                      int height, bool visible, int tab_index, std::string_view text = {}) {
  ControlDesign c;
  c.name = std::string(name);
  c.kind = kind;
  c.left = left;
  c.top = top;
  c.width = width;
  c.height = height;
  c.visible = visible;
  c.tab_index = tab_index;
  c.text = std::string(text);
  return c;
}

}  // namespace

frame::WindowDesign TessalyDesign() {
  frame::WindowDesign d;
  d.name = std::string(kWindowName);
  d.caption = std::string(kCaption);
  d.restored_client_width = 10755;
  d.restored_client_height = 7425;
  d.has_icon = true;

  // Hidden controls keep their tab indexes in the design, but being hidden they never take
  // the focus. The data sources' navigation bars are never seen; their caption is the design's.
  // clang-format off
  d.controls.push_back(Control(kCkSumCalc,     ControlKind::kTextBox,    6360,  120,  1335,  375, false, 6));
  ControlDesign timer =
      Control(kTimer1,        ControlKind::kTimer,      9840, 1320,     0,    0, false, -1);
  // One tick a second, which lets the main window compare its tick count directly with an ad's
  // interval in seconds.
  timer.timer_interval_ms = kTimer1IntervalMs;
  d.controls.push_back(timer);
  d.controls.push_back(Control(kCkSumNum,      ControlKind::kTextBox,    6360,  600,  1335,  375, false, 5));
  d.controls.push_back(Control(kADOCkSumFill,  ControlKind::kDataSource,  240,  840,  1200,  330, false, -1, "Adodc1"));
  d.controls.push_back(Control(kHiddenInterval,ControlKind::kTextBox,    4800,  600,  1455,  375, false, 4));
  d.controls.push_back(Control(kHiddenAdURL,   ControlKind::kTextBox,    2160,  600,  2415,  375, false, 3));
  d.controls.push_back(Control(kADOAdsFill,    ControlKind::kDataSource,  240,  480,  1200,  330, false, -1, "Adodc1"));
  // The visible controls stack without overlap: the banner spans 0 to 1215, this list 1320 to
  // 1635, and the chat view starts at 1680. Several hidden fields lie within the banner's area and
  // in front of it, so they would cover part of it if made visible.
  d.controls.push_back(Control(kChatSelecter,  ControlKind::kComboList,     0, 1320,  9615,  315, true,  2,
                               kChatSelecterInitialText));
  d.controls.push_back(Control(kADOChatFill1,  ControlKind::kDataSource,  240,  120,  1200,  330, false, -1, "Adodc1"));
  d.controls.push_back(Control(kChatBrowser,   ControlKind::kWebView,       0, 1680, 15255, 9375, true,  1));
  // Must stay the last control added: the banner role below goes to whatever is at the back of the
  // list.
  d.controls.push_back(Control(kAdBrowser,     ControlKind::kWebView,       0,    0, 15255, 1215, true,  0));
  // clang-format on
  d.controls.back().web_view_role = frame::WebViewRole::kBanner;
  // A name that matches no control changes nothing and raises no error, so these names must keep
  // matching those used above.
  const auto describe = [&d](std::string_view control, std::string_view name,
                             std::string_view description) {
    for (ControlDesign& c : d.controls) {
      if (c.name != control) continue;
      c.accessible_name = std::string(name);
      c.accessible_description = std::string(description);
    }
  };
  describe(kAdBrowser, "Advertisement", "Ad pages, each shown for its own number of seconds");
  describe(kChatBrowser, "Chat room", "The instructions page, then the room chosen in the list");
  describe(kChatSelecter, "Chat room list", "Choose a room to open its page in the chat room");
  return d;
}

std::string InstructionsURL() {
  // The leading std::string makes each + join text; two string literals cannot be added to each
  // other.
  return std::string("http://") + QUORVANE_INSTRUCTIONS_HOST + "/velmoth/TessalyInstruct.htm";
}

}  // namespace quorvane::main_window
