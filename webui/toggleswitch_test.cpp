/*
 * Checks ToggleSwitch's markup in its enabled, disabled and partly labelled forms, and what its
 * click handlers report. The position is fixed when the tree is built, so a handler reports the
 * opposite of the drawn position however often it is clicked. Callbacks write into locals captured
 * by reference, which the tests compare after firing events by hand.
 */
#include "webui/toggleswitch.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;

// Shared by both positions; the background colour that tells on from off is appended in each
// expectation.
const std::string track =
    "relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors focus-visible:outline-2 "
    "focus-visible:outline-primary focus-visible:outline-offset-2 disabled:cursor-not-allowed disabled:opacity-50";
const std::string knob = "inline-block h-4 w-4 transform rounded-full bg-white shadow-sm transition-transform";

TEST(WebuiToggleSwitch, CheckedWithLabelGolden) {
  std::vector<bool> got;
  Node n = ToggleSwitch(
      true, [&](bool v) { got.push_back(v); }, "Email notifications", "Send me product updates",
      false, "");
  EXPECT_EQ(RenderHTML(n), "<div class=\"flex items-center gap-2\"><button aria-checked=\"true\" class=\"" + track +
                               " bg-primary\" role=\"switch\" type=\"button\"><span class=\"" + knob +
                               " translate-x-[18px]\"></span></button><div class=\"flex flex-col leading-tight\">"
                               "<span class=\"text-sm select-none text-neutral-800\">Email notifications</span>"
                               "<span class=\"text-xs text-neutral-500\">Send me product updates</span></div></div>");
  // Both the switch and the label report the opposite of the drawn position.
  EXPECT_EQ(testing::handlerNames(n), (std::vector<std::string>{"button:click", "span:click"}));
  // Fires at every node, including those without a handler, where fire does nothing. Two wired
  // nodes give two calls, both false because the drawn position stays true: the second click does
  // not flip back.
  for (const Node& x : testing::nodes(n)) testing::fire(x, "click");
  EXPECT_EQ(got, (std::vector<bool>{false, false}));
}

TEST(WebuiToggleSwitch, DisabledBareGolden) {
  int calls = 0;
  Node n = ToggleSwitch(
      false, [&](bool) { ++calls; }, "", "", true, "mt-2");
  // With neither label nor description the text column is left out altogether, so the button is
  // the root's only child.
  EXPECT_EQ(RenderHTML(n), "<div class=\"flex items-center gap-2 mt-2\"><button aria-checked=\"false\" class=\"" +
                               track +
                               " bg-neutral-300\" disabled=\"disabled\" role=\"switch\" type=\"button\">"
                               "<span class=\"" +
                               knob + " translate-x-0.5\"></span></button></div>");
  // Still wired, but a click changes nothing.
  EXPECT_TRUE(testing::fire(n->Children.at(0), "click"));
  EXPECT_EQ(calls, 0);

  Node labelled = ToggleSwitch(
      false, [&](bool) { ++calls; }, "Off", "", true, "");
  EXPECT_EQ(RenderHTML(labelled->Children.at(1)),
            "<div class=\"flex flex-col leading-tight\"><span class=\"text-sm select-none text-neutral-400\">Off</span></div>");
  // Covers the label as well, which must respect `disabled` just like the switch.
  for (const Node& x : testing::nodes(labelled)) testing::fire(x, "click");
  EXPECT_EQ(calls, 0);
}

TEST(WebuiToggleSwitch, DescriptionOnlyAndNoCallback) {
  std::vector<bool> got;
  Node n = ToggleSwitch(
      false, [&](bool v) { got.push_back(v); }, "", "Details", false, "");
  // An empty label yields no span at all, so the description is the only entry in the text column.
  EXPECT_EQ(RenderHTML(n->Children.at(1)),
            "<div class=\"flex flex-col leading-tight\"><span class=\"text-xs text-neutral-500\">Details</span></div>");
  testing::fire(n->Children.at(0), "click");
  // The switch was drawn off, so the reported value is true.
  EXPECT_EQ(got, std::vector<bool>{true});
  // An enabled switch without a callback ignores the click.
  EXPECT_TRUE(testing::fire(ToggleSwitch(true, nullptr, "L", "", false, "")->Children.at(0), "click"));
}

}  // namespace
}  // namespace vorn::webui
