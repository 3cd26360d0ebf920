/*
 * Checks the dropdown menu pieces one at a time, by their rendered HTML and by the handlers on
 * their nodes. The HTML does not show handlers, so clicks are fired on the node itself and counted
 * in a local variable that the callback captures by reference. Open or closed is decided by the
 * flag each call passes in, so no case depends on another.
 */
#include "webui/menu.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// Follows the position classes and precedes the caller's own in the class MenuContent builds.
const std::string panel =
    "bg-white rounded-default shadow-lg border border-neutral-200 p-1.5 min-w-48 max-h-96 overflow-y-auto";
// The part every menu item shares; a caller's class comes after it.
const std::string item =
    "flex items-center gap-2 w-full py-1.5 px-2 rounded-default text-sm text-left text-neutral-700 bg-transparent "
    "border-0 cursor-pointer hover:bg-neutral-100 hover:text-neutral-900 focus:bg-neutral-100 focus:outline-hidden "
    "disabled:opacity-50 disabled:cursor-not-allowed";

TEST(WebuiMenu, WrapperAndTrigger) {
  // An empty class adds no trailing space. The next check shows that duplicates are kept: the
  // wrapper's own classes come first and the caller's are appended even when they are the same.
  EXPECT_EQ(RenderHTML(Menu("", {Text("x")})), "<div class=\"relative inline-block\">x</div>");
  EXPECT_EQ(RenderHTML(Menu("relative inline-block", {})),
            "<div class=\"relative inline-block relative inline-block\"></div>");

  // The trigger's class is written as given, even empty or padded.
  Node bare = MenuTrigger(nullptr, "", {Text("Open")});
  EXPECT_EQ(RenderHTML(bare), "<div aria-haspopup=\"menu\" class=\"\">Open</div>");
  // A null callback registers no event at all, rather than an empty handler.
  EXPECT_TRUE(bare->Events.empty());
  int toggles = 0;
  Node t = MenuTrigger([&] { ++toggles; }, " x ", {});
  EXPECT_EQ(RenderHTML(t), "<div aria-haspopup=\"menu\" class=\" x \"></div>");
  EXPECT_TRUE(testing::fire(t, "click"));
  // Exactly one call for one click; rendering the node beforehand must not run the callback.
  EXPECT_EQ(toggles, 1);
}

TEST(WebuiMenu, ContentPlacement) {
  // The flag decides alone: a valid placement and children still give a null node, so callers must
  // not dereference the result unchecked.
  EXPECT_EQ(MenuContent(false, "bottom-start", "", {Text("x")}), nullptr);
  // A closed panel adds nothing to a parent.
  EXPECT_EQ(RenderHTML(vdom::Div(kids({}, {MenuContent(false, "", "", {})}))), "<div></div>");

  struct Case {
    const char* placement;
    const char* cls;
    std::string want;
  };
  // "sideways" and the empty placement both give the "bottom-start" classes "top-full left-0
  // mt-1". The caller's class, such as "w-64", goes last.
  const Case cases[] = {
      {"bottom-start", "", "absolute z-50 top-full left-0 mt-1 " + panel},
      {"top-end", "w-64", "absolute z-50 bottom-full right-0 mb-1 " + panel + " w-64"},
      {"right-start", "", "absolute z-50 left-full top-0 ml-1 " + panel},
      {"sideways", "", "absolute z-50 top-full left-0 mt-1 " + panel},
      {"", "", "absolute z-50 top-full left-0 mt-1 " + panel},
  };
  for (const Case& c : cases) {
    Node n = MenuContent(true, c.placement, c.cls, {Text("i")});
    EXPECT_EQ(RenderHTML(n), "<div class=\"" + c.want + "\" role=\"menu\">i</div>") << c.placement;
  }
}

TEST(WebuiMenu, ItemsAndDivider) {
  int clicks = 0;
  Node withIcon = MenuItem({.Icon = "check", .OnClick = [&] { ++clicks; }}, {Text("Profile")});
  // "shrink-0" appears twice because Icon adds it by itself and the item passes it again as the
  // icon's class. The icon is 16 pixels and comes before the label.
  EXPECT_EQ(RenderHTML(withIcon),
            "<button class=\"" + item +
                "\" role=\"menuitem\" type=\"button\">"
                "<svg aria-hidden=\"true\" class=\"shrink-0 shrink-0\" fill=\"currentColor\" height=\"16\" "
                "viewBox=\"0 0 24 24\" width=\"16\" xmlns=\"http://www.w3.org/2000/svg\"><path stroke=\"currentColor\" "
                "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" fill=\"none\" "
                "d=\"m4.5 12.75 6 6 9-13.5\"/></svg>Profile</button>");
  EXPECT_TRUE(testing::fire(withIcon, "click"));
  EXPECT_EQ(clicks, 1);

  // Disabled: the attribute and no handler, even with OnClick.
  Node disabled = MenuItem({.Disabled = true, .OnClick = [&] { ++clicks; }, .Class = "text-red-700"}, {Text("Delete")});
  EXPECT_EQ(RenderHTML(disabled), "<button class=\"" + item +
                                      " text-red-700\" disabled=\"disabled\" role=\"menuitem\" type=\"button\">Delete</button>");
  // The handler is left off the node, so a disabled item does not rely on the browser to hold back
  // the click.
  EXPECT_TRUE(disabled->Events.empty());
  // An enabled item without OnClick has no event either.
  EXPECT_TRUE(MenuItem({}, {Text("Settings")})->Events.empty());

  EXPECT_EQ(RenderHTML(MenuDivider("")), "<hr class=\"my-1 -mx-1.5 border-0 border-t border-neutral-200\" role=\"separator\">");
  EXPECT_EQ(RenderHTML(MenuDivider("my-2")),
            "<hr class=\"my-1 -mx-1.5 border-0 border-t border-neutral-200 my-2\" role=\"separator\">");
}

}  // namespace
}  // namespace vorn::webui
