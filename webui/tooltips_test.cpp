/*
 * Compares the tooltip's class helpers and its finished tree with literal class strings. Showing
 * and hiding is left to the stylesheet, so these tests can check only that the right classes are
 * present, not that a bubble becomes visible. The golden tests cover the whole markup, while the
 * table test runs each placement through the helpers and through Tooltip, so the two cannot drift
 * apart unnoticed.
 */
#include "webui/tooltips.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// Without the trailing "relative" of the original class list, which overrode "absolute".
const std::string bubble = "bg-neutral-800 text-white text-sm px-2.5 py-1.5 rounded-default shadow-lg w-max max-w-80";
// Also the fallback for an empty or unknown trigger. The group-* variants react to the wrapper,
// which therefore has to carry the class "group".
const std::string hover = "invisible opacity-0 transition-opacity group-hover:visible group-hover:opacity-100";
const std::string focus =
    "invisible opacity-0 transition-opacity group-focus-within:visible group-focus-within:opacity-100";
const std::string topPos = "bottom-full left-1/2 -translate-x-1/2 mb-2";
// A box of zero size whose left and right borders are transparent: the coloured top border is left
// as a triangle pointing down at the trigger.
const std::string topArrow =
    "absolute w-0 h-0 -bottom-[6px] left-1/2 -translate-x-1/2 border-l-[6px] border-l-transparent border-r-[6px] "
    "border-r-transparent border-t-[6px] border-t-neutral-800";
// A bubble on the left has its arrow on its right edge, facing the trigger.
const std::string leftArrow =
    "absolute w-0 h-0 -right-[6px] top-1/2 -translate-y-1/2 border-t-[6px] border-t-transparent border-b-[6px] "
    "border-b-transparent border-l-[6px] border-l-neutral-800";

TEST(WebuiTooltips, DefaultGolden) {
  // No content: the bubble holds only the arrow; empty placement means top; no handlers.
  Node n = Tooltip({}, {Text("i")});
  // The component sets role first and class last, but the expected HTML lists attributes by name:
  // class, data-floating-content, role.
  EXPECT_EQ(RenderHTML(n),
            "<span class=\"group relative inline-block\" tabindex=\"0\">i"
            "<div class=\"absolute z-[110] " +
                topPos + " " + bubble + " " + hover +
                "\" data-floating-content=\"true\" role=\"tooltip\"><div class=\"" + topArrow +
                "\"></div></div></span>");
  EXPECT_TRUE(testing::handlerNames(n).empty());
}

TEST(WebuiTooltips, HoverTooltipGolden) {
  // The nullptr child must vanish without a trace, and the bubble must still come after the
  // caller's children. The wrapper's extra class goes last.
  Node n = HoverTooltip(vdom::Span(Text("Tip")), "left", "ml-2", {vdom::Strong(Text("?")), nullptr});
  EXPECT_EQ(RenderHTML(n),
            "<span class=\"group relative inline-block ml-2\" tabindex=\"0\"><strong>?</strong>"
            "<div class=\"absolute z-[110] right-full top-1/2 -translate-y-1/2 mr-2 " +
                bubble + " " +
                hover + "\" data-floating-content=\"true\" role=\"tooltip\"><span>Tip</span><div class=\"" +
                leftArrow + "\"></div></div></span>");
}

TEST(WebuiTooltips, PlacementTriggerTables) {
  struct Case {
    const char* placement;
    // Expected position classes of the bubble and classes of its arrow.
    std::string pos, arrow;
  };
  const Case cases[] = {
      {"top", topPos, topArrow},
      {"bottom", "top-full left-1/2 -translate-x-1/2 mt-2",
       "absolute w-0 h-0 -top-[6px] left-1/2 -translate-x-1/2 border-l-[6px] border-l-transparent border-r-[6px] "
       "border-r-transparent border-b-[6px] border-b-neutral-800"},
      {"left", "right-full top-1/2 -translate-y-1/2 mr-2", leftArrow},
      {"right", "left-full top-1/2 -translate-y-1/2 ml-2",
       "absolute w-0 h-0 -left-[6px] top-1/2 -translate-y-1/2 border-t-[6px] border-t-transparent border-b-[6px] "
       "border-b-transparent border-r-[6px] border-r-neutral-800"},
      // Unlisted (comparison is case-sensitive): above the trigger, an arrow without a triangle.
      {"Left", topPos, "absolute w-0 h-0"},
      {"diagonal", topPos, "absolute w-0 h-0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tooltipPlacementCls(c.placement), c.pos) << c.placement;
    EXPECT_EQ(tooltipArrowCls(c.placement), c.arrow) << c.placement;
    // No children are passed, so the bubble is the wrapper's only child and sits at index 0.
    Node n = Tooltip({.Placement = c.placement}, {});
    ASSERT_EQ(n->Children.size(), 1u);
    const Node& b = n->Children[0];
    EXPECT_EQ(b->Attrs.at("class"), "absolute z-[110] " + c.pos + " " + bubble + " " + hover) << c.placement;
    // The arrow is added after the content, so it is the bubble's last child whether or not there
    // is content.
    EXPECT_EQ(b->Children.back()->Attrs.at("class"), c.arrow) << c.placement;
  }

  EXPECT_EQ(tooltipRevealCls("focus"), focus);
  // The trigger is matched with its exact case, so "Focus" falls back to hover.
  EXPECT_EQ(tooltipRevealCls("Focus"), hover);
  EXPECT_EQ(tooltipRevealCls("hover"), hover);
  EXPECT_EQ(tooltipRevealCls(""), hover);
  // Leaves Placement empty to show that the trigger changes only the reveal classes and the bubble
  // stays on top.
  EXPECT_EQ(Tooltip({.Trigger = "focus"}, {})->Children[0]->Attrs.at("class"),
            "absolute z-[110] " + topPos + " " + bubble + " " + focus);
}

}  // namespace
}  // namespace vorn::webui
