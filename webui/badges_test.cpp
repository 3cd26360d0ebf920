/*
 * Checks both forms a badge can take, the plain span and the button it becomes once a click
 * handler is set. Markup is compared as whole strings, so the order of the class parts matters as
 * much as their presence. Handlers are checked separately, on the node itself.
 */
#include "webui/badges.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// Expected class strings extend this in a fixed order: pill, colour, the clickable part, then the
// caller's extra classes.
const std::string base =
    "inline-flex items-center gap-1 text-xs font-semibold py-0.5 px-2 rounded-default whitespace-nowrap";

TEST(WebuiBadges, PlainGolden) {
  struct Case {
    const char* name;
    Node got;
    std::string want;
  };
  const Case cases[] = {
      {"green", Badge({.Color = "green"}, {Text("active")}),
       "<span class=\"" + base + " text-white bg-green-700\">active</span>"},
      {"pill amber", Badge({.Color = "amber", .Pill = true}, {Text("pending")}),
       "<span class=\"" + base + " rounded-full text-white bg-amber-700\">pending</span>"},
      {"muted", Badge({.Color = "muted"}, {Text("muted")}),
       "<span class=\"" + base + " text-neutral-400 bg-transparent\">muted</span>"},
      // Unknown colour falls back to neutral; Disabled means nothing without a click handler.
      {"unknown colour, disabled, title", Badge({.Color = "pink", .Disabled = true, .Title = "t", .Class = "ml-1"}, {Text("x")}),
       "<span class=\"" + base + " text-white bg-neutral-500 ml-1\" title=\"t\">x</span>"},
      {"no colour, no children", Badge({}), "<span class=\"" + base + " text-white bg-neutral-500\"></span>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderHTML(c.got), c.want) << c.name;
    // A handler would not show up in the compared markup, so its absence is checked on the node.
    EXPECT_TRUE(c.got->Events.empty()) << c.name;
  }
}

TEST(WebuiBadges, ClickableGolden) {
  int clicks = 0;
  Node b = Badge({.Color = "red", .OnClick = [&] { ++clicks; }, .Disabled = true, .Title = "Remove", .Class = "ml-1"},
                 {Text("x")});
  EXPECT_EQ(RenderHTML(b), "<button class=\"" + base +
                               " text-white bg-red-700 cursor-pointer disabled:opacity-50 disabled:cursor-not-allowed "
                               "border-0 ml-1\" disabled=\"disabled\" title=\"Remove\" type=\"button\">x</button>");
  // The handler runs although the badge is disabled: Badge attaches it regardless of the flag, and
  // it is the browser that holds back clicks on a disabled button.
  EXPECT_TRUE(testing::fire(b, "click"));
  EXPECT_EQ(clicks, 1);
  // The handler is never called here; its being set is what adds the clickable classes. The empty
  // colour resolves to neutral.
  EXPECT_EQ(badgeClass({.Pill = true, .OnClick = [] {}}),
            base +
                " rounded-full text-white bg-neutral-500 cursor-pointer disabled:opacity-50 "
                "disabled:cursor-not-allowed border-0");
}

}  // namespace
}  // namespace vorn::webui
