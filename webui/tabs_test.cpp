/*
 * Pins the exact markup and class lists that TabGroup returns, and the index that a click hands
 * back. Each test builds a tree from TabGroupProps, then renders it to HTML or reads Children and
 * Attrs directly. The expected class strings live in the constants below, so a styling change in
 * the component has to be mirrored here. Clicks go through testing::fire, which runs a node's
 * handler in place without a runtime, and the tree is not rebuilt afterwards.
 */
#include "webui/tabs.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

const std::string tab =
    "flex items-center gap-1.5 cursor-pointer py-2 px-4 text-sm font-medium bg-transparent border-0 border-b-2 "
    "transition-[color,border-color] duration-150";
// The suffixes start with a space because they are appended straight to `tab`; without it the last
// class of one string would fuse with the first class of the next.
const std::string stretch = " flex-1 justify-center md:flex-initial md:justify-start";
const std::string active = " text-primary border-primary";
const std::string inactive = " text-text-muted border-neutral-200 hover:text-text-body";
const std::string plainStrip = "overflow-x-auto flex flex-row w-full text-sm";
// Expected when Fill is set or Class contains "ui-tabs"; the other cases expect plainStrip.
const std::string structuredStrip = "header overflow-x-auto flex flex-row w-full shrink-0 text-sm";

// Every item has Content, so a group built from this list has four root children: the strip, then
// three panels. Only the last badge is above 0 and shows.
std::vector<TabItem> threeTabs() {
  return {{"Overview", 0, Text("The overview panel.")},
          {"Details", 0, Text("The details panel.")},
          {"Activity", 3, Text("The activity panel (3 new).")}};
}

// The whole tree in one string: tab 0 is active, no Actions means the buttons stretch, and
// inactive panels stay in the tree with the class "hidden".
TEST(WebuiTabs, KitGolden) {
  std::vector<int64_t> changes;
  Node n = TabGroup({.Items = threeTabs(), .ActiveIndex = 0, .OnTabChange = [&](int64_t i) { changes.push_back(i); }});
  EXPECT_EQ(RenderHTML(n),
            "<div class=\"w-full pb-4\"><div class=\"" + plainStrip +
                "\">"
                "<button class=\"" +
                tab + stretch + active +
                "\" type=\"button\">Overview</button>"
                "<button class=\"" +
                tab + stretch + inactive +
                "\" type=\"button\">Details</button>"
                "<button class=\"" +
                tab + stretch + inactive +
                "\" type=\"button\">Activity"
                "<span class=\"inline-flex items-center justify-center min-w-5 h-5 px-1 text-xs font-semibold bg-primary "
                "text-white rounded-full\">3</span></button></div>"
                "<div class=\"\">The overview panel.</div><div class=\"hidden\">The details panel.</div>"
                "<div class=\"hidden\">The activity panel (3 new).</div></div>");
  auto buttons = testing::all(n, "button");
  // An ASSERT, since the lines below index up to buttons[2].
  ASSERT_EQ(buttons.size(), 3u);
  // Tab 0 is already active, yet its click is reported too: the group passes on each click and
  // leaves it to the caller to ignore a repeat.
  testing::fire(buttons[2], "click");
  testing::fire(buttons[0], "click");
  EXPECT_EQ(changes, (std::vector<int64_t>{2, 0}));
  // Without a callback the click is harmless.
  EXPECT_TRUE(testing::fire(testing::all(TabGroup({.Items = threeTabs()}), "button").at(1), "click"));
}

TEST(WebuiTabs, StretchAndActions) {
  struct Case {
    const char* name;
    bool actions;
    std::optional<bool> stretch;
    // Whether the button is expected to carry the stretch classes.
    bool stretched;
  };
  const Case cases[] = {
      {"no actions, unset", false, std::nullopt, true},
      {"actions, unset", true, std::nullopt, false},
      {"actions, true", true, true, true},
      {"no actions, false", false, false, false},
  };
  for (const Case& c : cases) {
    // ActiveIndex stays at its default 0, so the single tab is active in every row and only the
    // stretch part of the class varies.
    Node n = TabGroup({.Items = {{"A", 0, nullptr}}, .Actions = c.actions ? vdom::Span(Text("x")) : nullptr, .Stretch = c.stretch});
    EXPECT_EQ(testing::all(n, "button").at(0)->Attrs.at("class"), tab + (c.stretched ? stretch : "") + active)
        << c.name;
  }

  // Index 5 with one item leaves the button inactive. Actions are present and Stretch is unset, so
  // the stretch classes are gone, and with no Content the strip is the root's only child.
  Node n = TabGroup({.Items = {{"A", 0, nullptr}}, .ActiveIndex = 5, .Actions = vdom::Span(Text("x"))});
  EXPECT_EQ(RenderHTML(n), "<div class=\"w-full pb-4\"><div class=\"" + plainStrip + "\"><button class=\"" + tab +
                               inactive +
                               "\" type=\"button\">A</button>"
                               "<div class=\"tab-actions flex-1 self-end border-b-2 border-neutral-200 flex "
                               "items-center justify-end pb-1\"><div class=\"flex items-center min-w-0\">"
                               "<span>x</span></div></div></div></div>");
}

TEST(WebuiTabs, RootStripAndPanels) {
  struct Case {
    const char* name;
    // Holds only the options under test; the loop fills in Items and ActiveIndex.
    TabGroupProps p;
    std::string root, strip, activePanel, inactivePanel;
  };
  // "my-ui-tabs" shows that the marker is found inside a longer class name, not just as a whole
  // word. With Class "page-tabs" the name appears twice, once from the page-level root classes and
  // once from the caller's own, because joining does not remove duplicates.
  const Case cases[] = {
      {"plain", {}, "w-full pb-4", plainStrip, "", "hidden"},
      {"fill", {.Fill = true}, "ui-tabs flex w-full min-h-0 flex-1 flex-col overflow-hidden", structuredStrip, "panel flex min-h-0 flex-1 flex-col overflow-hidden", "panel hidden"},
      {"fill with class", {.Class = "mt-2", .Fill = true}, "ui-tabs flex w-full min-h-0 flex-1 flex-col overflow-hidden mt-2", structuredStrip, "panel flex min-h-0 flex-1 flex-col overflow-hidden", "panel hidden"},
      {"ui-tabs marker without fill", {.Class = "my-ui-tabs"}, "w-full pb-4 my-ui-tabs", structuredStrip, "panel", "panel hidden"},
      {"page-tabs marker", {.Class = "page-tabs"}, "w-full page-tabs page-tabs", plainStrip, "", "hidden"},
      {"page tabs flag", {.PageTabs = true}, "w-full page-tabs", plainStrip, "", "hidden"},
      {"page tabs with ui-tabs", {.Class = "ui-tabs", .PageTabs = true}, "w-full page-tabs ui-tabs", structuredStrip, "panel", "panel hidden"},
  };
  // Copied by value because the body writes to c.p, while the table is const.
  for (Case c : cases) {
    c.p.Items = threeTabs();
    // The strip is Children[0], so with content in every item the panel of item i is Children[i +
    // 1]: the active item 1 is checked at Children[2].
    c.p.ActiveIndex = 1;
    Node n = TabGroup(c.p);
    EXPECT_EQ(n->Attrs.at("class"), c.root) << c.name;
    ASSERT_EQ(n->Children.size(), 4u) << c.name;
    EXPECT_EQ(n->Children[0]->Attrs.at("class"), c.strip) << c.name;
    EXPECT_EQ(n->Children[1]->Attrs.at("class"), c.inactivePanel) << c.name;
    EXPECT_EQ(n->Children[2]->Attrs.at("class"), c.activePanel) << c.name;
    EXPECT_EQ(n->Children[3]->Attrs.at("class"), c.inactivePanel) << c.name;
  }
}

TEST(WebuiTabs, NoActiveTabAndMissingContent) {
  // The nearest values outside the valid range 0 to 2, one on each side.
  for (int64_t idx : {int64_t{-1}, int64_t{3}}) {
    Node n = TabGroup({.Items = threeTabs(), .ActiveIndex = idx});
    for (const Node& b : testing::all(n, "button")) EXPECT_EQ(b->Attrs.at("class"), tab + stretch + inactive) << idx;
    // Starts at 1 to skip the strip, which has no hidden state.
    for (size_t i = 1; i < n->Children.size(); ++i) EXPECT_EQ(n->Children[i]->Attrs.at("class"), "hidden") << idx;
  }

  // Only items with content get a panel; without any content the tree is the strip alone.
  Node mixed = TabGroup({.Items = {{"A", 0, nullptr}, {"B", 0, Text("b")}}, .ActiveIndex = 1});
  // Item A has no panel, so B's panel moves up to Children[1]. It still counts as active because
  // ActiveIndex 1 refers to the position in Items, not among the panels.
  ASSERT_EQ(mixed->Children.size(), 2u);
  EXPECT_EQ(RenderHTML(mixed->Children[1]), "<div class=\"\">b</div>");
  EXPECT_EQ(TabGroup({.Items = {{"A", 0, nullptr}, {"B", 0, nullptr}}})->Children.size(), 1u);
}

// Zero and negative counts draw no badge, leaving the title text as the button's one child; 12
// adds a span after it.
TEST(WebuiTabs, Badge) {
  Node n = TabGroup({.Items = {{"A", 0, nullptr}, {"B", -2, nullptr}, {"C", 12, nullptr}}});
  auto buttons = testing::all(n, "button");
  EXPECT_EQ(buttons[0]->Children.size(), 1u);
  EXPECT_EQ(buttons[1]->Children.size(), 1u);
  ASSERT_EQ(buttons[2]->Children.size(), 2u);
  // Children[1] is the badge span and its first child is the text node, so this compares the
  // number without the span's classes.
  EXPECT_EQ(RenderHTML(buttons[2]->Children[1]->Children.at(0)), "12");
}

}  // namespace
}  // namespace vorn::webui
