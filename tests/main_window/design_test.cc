// The windows' designs, as the platform is asked to create them: what must hold of every
// design, and what each window promises its user. The coordinates themselves are the designs'
// own data and are not repeated here.
#include "core/windows/design.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "core/windows/agreement_window.h"

namespace quorvane::main_window {
namespace {

using frame::ControlDesign;
using frame::ControlKind;
using ::testing::ElementsAre;

bool Overlap(const ControlDesign& a, const ControlDesign& b) {
  return !(a.left + a.width <= b.left || b.left + b.width <= a.left || a.top + a.height <= b.top ||
           b.top + b.height <= a.top);
}

bool Covers(const ControlDesign& front, const ControlDesign& back) {
  return front.left <= back.left && front.top <= back.top &&
         front.left + front.width >= back.left + back.width &&
         front.top + front.height >= back.top + back.height;
}

bool TakesFocus(const ControlDesign& c) {
  return c.visible && c.kind != ControlKind::kTimer && c.kind != ControlKind::kDataSource;
}

const ControlDesign& Find(const frame::WindowDesign& d, std::string_view name) {
  auto it = std::find_if(d.controls.begin(), d.controls.end(),
                         [&](const ControlDesign& c) { return c.name == name; });
  EXPECT_NE(it, d.controls.end()) << name;
  return *it;
}

// The names of the controls that take the focus, in tab order.
std::vector<std::string> TabOrder(const frame::WindowDesign& d) {
  std::vector<const ControlDesign*> order;
  for (const ControlDesign& c : d.controls) {
    if (TakesFocus(c)) order.push_back(&c);
  }
  std::sort(order.begin(), order.end(), [](const ControlDesign* a, const ControlDesign* b) {
    return a->tab_index < b->tab_index;
  });
  std::vector<std::string> names;
  for (const ControlDesign* c : order) names.push_back(c->name);
  return names;
}

class EveryDesign : public ::testing::TestWithParam<frame::WindowDesign (*)()> {};

TEST_P(EveryDesign, NamesAreUnique) {
  std::set<std::string> names;
  for (const ControlDesign& c : GetParam()().controls) {
    EXPECT_TRUE(names.insert(c.name).second) << c.name;
  }
}

// The controls that take the focus have distinct tab indexes 0, 1, ...; timers and data
// sources have none.
TEST_P(EveryDesign, TabIndexesAreDistinctFromZero) {
  std::vector<int> indexes;
  for (const ControlDesign& c : GetParam()().controls) {
    SCOPED_TRACE(c.name);
    if (c.kind == ControlKind::kTimer || c.kind == ControlKind::kDataSource) {
      EXPECT_EQ(c.tab_index, -1);
    } else if (TakesFocus(c)) {
      indexes.push_back(c.tab_index);
    }
  }
  std::sort(indexes.begin(), indexes.end());
  for (size_t i = 0; i < indexes.size(); ++i) EXPECT_EQ(indexes[i], static_cast<int>(i));
}

// What the user sees lies side by side; a data source's navigation bar is never seen: hidden,
// or wholly covered by a control in front of it (earlier in the list).
TEST_P(EveryDesign, ShownControlsDoNotOverlap) {
  const frame::WindowDesign d = GetParam()();
  for (size_t i = 0; i < d.controls.size(); ++i) {
    const ControlDesign& back = d.controls[i];
    if (!back.visible) continue;
    if (back.kind == ControlKind::kDataSource) {
      SCOPED_TRACE(back.name);
      bool covered = false;
      for (size_t j = 0; j < i; ++j) {
        covered = covered || (d.controls[j].visible && Covers(d.controls[j], back));
      }
      EXPECT_TRUE(covered);
      continue;
    }
    for (size_t j = 0; j < i; ++j) {
      const ControlDesign& front = d.controls[j];
      if (!front.visible || front.kind == ControlKind::kDataSource) continue;
      SCOPED_TRACE(front.name + " / " + back.name);
      EXPECT_FALSE(Overlap(front, back));
    }
  }
}

// Bound text boxes start empty: they fill from their data sources.
TEST_P(EveryDesign, TextBoxesStartEmpty) {
  for (const ControlDesign& c : GetParam()().controls) {
    if (c.kind == ControlKind::kTextBox) {
      EXPECT_EQ(c.text, "") << c.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryDesign,
                         ::testing::Values(&agreement::AgreementDesign, &TessalyDesign));

TEST(AgreementDesign, TheTextScrollsThenIAgreeThenIDisagree) {
  const frame::WindowDesign d = agreement::AgreementDesign();
  EXPECT_EQ(d.name, agreement::kWindowName);
  EXPECT_EQ(d.caption, "Quorvane - Version 1.0 - User Agreement");
  EXPECT_FALSE(d.has_icon);
  const ControlDesign& text = Find(d, agreement::kAgreeText);
  EXPECT_TRUE(text.multi_line);
  EXPECT_TRUE(text.vertical_scroll_bar);
  EXPECT_EQ(Find(d, agreement::kAgreeBtn).text, "I AGREE");
  EXPECT_EQ(Find(d, agreement::kDisagreeBtn).text, "I DISAGREE");
  EXPECT_THAT(TabOrder(d), ElementsAre("AgreeText", "AgreeBtn", "DisagreeBtn"));
  // The buttons sit below the text.
  EXPECT_GE(Find(d, agreement::kAgreeBtn).top, text.top + text.height);
}

// Three parts, top to bottom: the banner, the room list, the chat view; everything else is
// hidden.
TEST(TessalyDesign, BannerThenRoomListThenChat) {
  const frame::WindowDesign d = TessalyDesign();
  EXPECT_EQ(d.name, "Tessaly");
  EXPECT_EQ(d.caption, "Quorvane - Version 1.0");
  EXPECT_TRUE(d.has_icon);
  std::vector<const ControlDesign*> shown;
  for (const ControlDesign& c : d.controls) {
    if (c.visible) shown.push_back(&c);
  }
  std::sort(shown.begin(), shown.end(),
            [](const ControlDesign* a, const ControlDesign* b) { return a->top < b->top; });
  std::vector<std::string> names;
  for (const ControlDesign* c : shown) names.push_back(c->name);
  EXPECT_THAT(names, ElementsAre("AdBrowser", "ChatSelecter", "ChatBrowser"));
  EXPECT_EQ(Find(d, kChatSelecter).text, "Select your chat room");
  EXPECT_EQ(Find(d, kTimer1).timer_interval_ms, 1000);
}

// The banner's pages are not the user's choice: its view keeps nothing between runs.
TEST(TessalyDesign, WebViewRoles) {
  for (const ControlDesign& c : TessalyDesign().controls) {
    SCOPED_TRACE(c.name);
    const frame::WebViewRole expected =
        c.name == "AdBrowser" ? frame::WebViewRole::kBanner : frame::WebViewRole::kBrowsing;
    EXPECT_EQ(c.web_view_role, expected);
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
