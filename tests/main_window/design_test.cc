// The main window's design rows, as the platform is asked to create them.
#include "core/main_window/design.h"

#include <gtest/gtest.h>

#include <string>

namespace quorvane::main_window {
namespace {

using frame::ControlKind;

// Expected placement and flags of one control. Timers and data sources carry tab index -1; the
// shown controls hold 0 to 2 and the hidden text boxes 3 to 6.
struct Row {
  const char* name;
  ControlKind kind;
  int left, top, width, height;
  bool visible;
  int tab_index;
};

// clang-format off
const Row kRows[] = {
    {"CkSumCalc",      ControlKind::kTextBox,    6360,  120,  1335,  375, false,  6},
    {"Timer1",         ControlKind::kTimer,      9840, 1320,     0,    0, false, -1},
    {"CkSumNum",       ControlKind::kTextBox,    6360,  600,  1335,  375, false,  5},
    {"ADOCkSumFill",   ControlKind::kDataSource,  240,  840,  1200,  330, false, -1},
    {"HiddenInterval", ControlKind::kTextBox,    4800,  600,  1455,  375, false,  4},
    {"HiddenAdURL",    ControlKind::kTextBox,    2160,  600,  2415,  375, false,  3},
    {"ADOAdsFill",     ControlKind::kDataSource,  240,  480,  1200,  330, false, -1},
    {"ChatSelecter",   ControlKind::kComboList,     0, 1320,  9615,  315, true,   2},
    {"ADOChatFill1",   ControlKind::kDataSource,  240,  120,  1200,  330, false, -1},
    {"ChatBrowser",    ControlKind::kWebView,       0, 1680, 15255, 9375, true,   1},
    {"AdBrowser",      ControlKind::kWebView,       0,    0, 15255, 1215, true,   0},
};
// clang-format on

TEST(TessalyDesign, Window) {
  const frame::WindowDesign d = TessalyDesign();
  EXPECT_EQ(d.name, "Tessaly");
  EXPECT_EQ(d.caption, "Quorvane - Version 1.0");
  EXPECT_EQ(d.restored_client_width, 10755);
  EXPECT_EQ(d.restored_client_height, 7425);
  EXPECT_TRUE(d.has_icon);
}

// The banner's pages are not the user's choice: its view keeps nothing between runs.
TEST(TessalyDesign, WebViewRoles) {
  for (const frame::ControlDesign& c : TessalyDesign().controls) {
    SCOPED_TRACE(c.name);
    // The loop covers controls of every kind, so a timer or text box must carry kBrowsing too.
    const frame::WebViewRole expected =
        c.name == "AdBrowser" ? frame::WebViewRole::kBanner : frame::WebViewRole::kBrowsing;
    EXPECT_EQ(c.web_view_role, expected);
  }
}

TEST(TessalyDesign, ControlsFrontToBack) {
  const frame::WindowDesign d = TessalyDesign();
  // Fatal on a mismatch, because the loop indexes kRows by the design's count and would run past
  // its end if the design had more controls.
  ASSERT_EQ(d.controls.size(), std::size(kRows));
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const frame::ControlDesign& c = d.controls[i];
    // Rows pair with controls by position, not by name, so two controls swapped in the design fail
    // here even when their own values are right.
    const Row& r = kRows[i];
    SCOPED_TRACE(r.name);
    EXPECT_EQ(c.name, r.name);
    EXPECT_EQ(c.kind, r.kind);
    EXPECT_EQ(c.left, r.left);
    EXPECT_EQ(c.top, r.top);
    EXPECT_EQ(c.width, r.width);
    EXPECT_EQ(c.height, r.height);
    EXPECT_EQ(c.visible, r.visible);
    EXPECT_EQ(c.tab_index, r.tab_index);
  }
}

TEST(TessalyDesign, ControlSettings) {
  const frame::WindowDesign d = TessalyDesign();
  // A name that matches no control is skipped silently here; ControlsFrontToBack pins the names.
  for (const frame::ControlDesign& c : d.controls) {
    SCOPED_TRACE(c.name);
    if (c.name == "Timer1") {
      EXPECT_EQ(c.timer_interval_ms, 1000);
    }
    if (c.name == "ChatSelecter") {
      EXPECT_EQ(c.text, "Select your chat room");
    }
    // Hidden text boxes start empty: the bound ones fill from their data sources.
    if (c.kind == ControlKind::kTextBox) {
      EXPECT_EQ(c.text, "");
    }
  }
}

TEST(TessalyDesign, ShownControlsDoNotOverlap) {
  const frame::WindowDesign d = TessalyDesign();
  for (const auto& a : d.controls) {
    for (const auto& b : d.controls) {
      // Hidden controls are left out because they do lie over shown ones: ADOChatFill1 at top 120
      // falls within AdBrowser's 0 to 1215.
      if (&a == &b || !a.visible || !b.visible) continue;
      SCOPED_TRACE(a.name + " / " + b.name);
      // One axis without overlap is enough, and touching edges count as apart. AdBrowser ends at 0
      // + 1215 = 1215, before ChatSelecter's top of 1320; that one ends at 1320 + 315 = 1635,
      // before ChatBrowser's 1680.
      const bool apart = a.left + a.width <= b.left || b.left + b.width <= a.left ||
                         a.top + a.height <= b.top || b.top + b.height <= a.top;
      EXPECT_TRUE(apart);
    }
  }
}

TEST(TessalyDesign, InstructionsURL) {
  // The host comes from a build-time macro, so only the scheme and path are fixed here.
  EXPECT_EQ(InstructionsURL(),
            std::string("http://") + QUORVANE_INSTRUCTIONS_HOST + "/velmoth/TessalyInstruct.htm");
  EXPECT_NE(std::string(QUORVANE_INSTRUCTIONS_HOST), "");
}

}  // namespace
}  // namespace quorvane::main_window
