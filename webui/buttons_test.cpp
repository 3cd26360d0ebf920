/*
 * Pins the exact class strings and HTML of the button builders and checks that clicks reach the
 * caller's callbacks. The constants hold the fixed class runs and svg pieces; the tests join them
 * with the parts that vary, so a change to the builders' classes, their order or their spacing has
 * to be mirrored here. Markup is compared through RenderHTML, while the testing helpers walk the
 * node tree and fire events on it. Callbacks capture test locals by reference, so those locals are
 * declared before the tree that uses them.
 */
#include "webui/buttons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;

const std::string base =
    "inline-flex items-center justify-center gap-2 cursor-pointer text-sm font-normal rounded-default transition "
    "disabled:opacity-50 disabled:cursor-not-allowed focus-visible:outline-2 focus-visible:outline-current "
    "focus-visible:outline-offset-2";
// Takes the place of the filled colour's classes when Outline is set; the text colour class
// follows it.
const std::string outline =
    "bg-transparent shadow-[inset_0_0_0_1px_currentColor] hover:shadow-[inset_0_0_0_2px_currentColor]";
// Doubles as the expected fallback: an empty colour and an unlisted one both give these classes.
const std::string neutral = "shadow-xs bg-neutral-700 text-white hover:bg-neutral-800";
// Fits only icons drawn at 16 pixels; the 14 and 12 pixel cases below spell out their own opening
// tag.
const std::string svgOpen16 =
    "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"16\" viewBox=\"0 0 24 24\" "
    "width=\"16\" xmlns=\"http://www.w3.org/2000/svg\">";
const std::string checkPath =
    "<path stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
    "fill=\"none\" d=\"m4.5 12.75 6 6 9-13.5\"/>";

TEST(WebuiButtons, ClassColourAndPadding) {
  struct Case {
    const char* name;
    ButtonProps p;
    std::string want;
  };
  // The order is base, colour, padding, caller class. Small picks py-1 over py-2, and the
  // horizontal padding depends on icon and text: without an icon px-8 (small px-4), icon alone
  // px-3, icon with text px-5 (small px-3). So an icon and text in a small button give "py-1
  // px-3". A button with neither icon nor text, as in the colour cases, is padded like a text
  // button. The designated initializers must follow the field order of ButtonProps.
  const Case cases[] = {
      {"text only: neutral, wide padding", {.Text = "Save"}, base + " " + neutral + " py-2 px-8"},
      {"small with icon", {.Small = true, .Icon = "check", .Text = "Ok"}, base + " " + neutral + " py-1 px-3"},
      {"small without icon", {.Small = true, .Text = "Ok"}, base + " " + neutral + " py-1 px-4"},
      {"icon only", {.Icon = "plus"}, base + " " + neutral + " py-2 px-3"},
      {"icon and text", {.Icon = "plus", .Text = "Add"}, base + " " + neutral + " py-2 px-5"},
      {"filled secondary", {.Color = "secondary"}, base + " shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-2 px-8"},
      {"outline secondary falls back to neutral", {.Color = "secondary", .Outline = true}, base + " " + outline + " text-neutral-700 py-2 px-8"},
      {"outline primary", {.Color = "primary", .Outline = true}, base + " " + outline + " text-primary py-2 px-8"},
      {"unknown colour", {.Color = "chartreuse"}, base + " " + neutral + " py-2 px-8"},
      {"extra class last", {.Color = "red", .Class = "w-full"}, base + " shadow-xs bg-red-700 text-white hover:bg-red-800 py-2 px-8 w-full"},
  };
  for (const Case& c : cases) EXPECT_EQ(buttonClass(c.p), c.want) << c.name;
}

TEST(WebuiButtons, ButtonGolden) {
  // An empty Type is written as type="button", which keeps the browser from treating the button as
  // a submit button inside a form.
  EXPECT_EQ(RenderHTML(Button({.Text = "Save"})),
            "<button class=\"" + base + " " + neutral + " py-2 px-8\" type=\"button\">Save</button>");

  // Small icon-only: 14-pixel icon; the same not small: 16 pixels.
  EXPECT_EQ(RenderHTML(Button({.Small = true, .Icon = "check"})),
            "<button class=\"" + base + " " + neutral +
                " py-1 px-3\" type=\"button\">"
                "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"14\" viewBox=\"0 0 24 24\" "
                "width=\"14\" xmlns=\"http://www.w3.org/2000/svg\">" +
                checkPath + "</svg></button>");
  EXPECT_EQ(RenderHTML(Button({.Icon = "check"})),
            "<button class=\"" + base + " " + neutral + " py-2 px-3\" type=\"button\">" + svgOpen16 + checkPath +
                "</svg></button>");

  // Everything set: icon, then text, then caller children; the type is written as given.
  int clicks = 0;
  // The null child must leave no trace in the output, so callers can pass optional children
  // without filtering them first.
  Node b = Button({.Color = "primary", .Icon = "check", .Text = "Go", .Type = "submit", .Disabled = true, .Title = "Send it", .Class = "w-full", .OnClick = [&] { ++clicks; }},
                  {vdom::Span(vdom::Text("!")), nullptr});
  // Attributes are expected in name order (class, disabled, title, type), whatever the order of
  // the props.
  EXPECT_EQ(RenderHTML(b), "<button class=\"" + base +
                               " shadow-xs bg-primary text-white hover:bg-primary-hover py-2 px-5 w-full\" "
                               "disabled=\"disabled\" title=\"Send it\" type=\"submit\">" +
                               svgOpen16 + checkPath + "</svg>Go<span>!</span></button>");
  // A disabled button keeps its handler.
  EXPECT_TRUE(testing::fire(b, "click"));
  // Exactly one call shows that the event ran the callback itself and ran it once.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(testing::handlerNames(b), std::vector<std::string>{"button:click"});
}

// With no callback the node must carry no click handler at all, not an empty one.
TEST(WebuiButtons, NoHandlerWithoutOnClick) {
  EXPECT_TRUE(testing::handlerNames(Button({.Text = "x", .Disabled = true})).empty());
}

const std::string segBase =
    "inline-flex items-center justify-center gap-1.5 flex-1 cursor-pointer font-medium transition-colors "
    "whitespace-nowrap disabled:opacity-50 disabled:cursor-not-allowed rounded-default";

// The middle option is selected, so the golden text covers both states. Each label also serves as
// its button's title, and the icon, at 12 pixels, comes before the label's span.
TEST(WebuiButtons, SegmentedGolden) {
  std::vector<std::string> changes;
  std::vector<SegmentedButtonOption> opts = {{"day", "Day", ""}, {"week", "Week", ""}, {"month", "Month", "check"}};
  // The last two arguments are the small flag and the extra class, which goes on the outer div and
  // not on the buttons.
  Node n = SegmentedButtons(
      opts, "week", [&](const std::string& v) { changes.push_back(v); }, false, "max-w-xs");
  const std::string off = " py-1 px-3 text-sm text-neutral-500 hover:text-neutral-700";
  const std::string on = " py-1 px-3 text-sm bg-white text-text-heading shadow-sm";
  EXPECT_EQ(RenderHTML(n),
            "<div class=\"flex items-center gap-0.5 rounded-md bg-neutral-100 p-0.5 max-w-xs\">"
            "<button class=\"" +
                segBase + off +
                "\" title=\"Day\" type=\"button\"><span>Day</span></button>"
                "<button class=\"" +
                segBase + on +
                "\" title=\"Week\" type=\"button\"><span>Week</span></button>"
                "<button class=\"" +
                segBase + off +
                "\" title=\"Month\" type=\"button\">"
                "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"12\" viewBox=\"0 0 24 24\" "
                "width=\"12\" xmlns=\"http://www.w3.org/2000/svg\">" +
                checkPath + "</svg><span>Month</span></button></div>");

  auto buttons = testing::all(n, "button");
  // Stops the test here on a wrong count, because the indexing below would run past the end.
  ASSERT_EQ(buttons.size(), 3u);
  // Clicking the last option before the first shows that the values arrive in click order, "month"
  // then "day", and that each button reports its own value.
  testing::fire(buttons[2], "click");
  testing::fire(buttons[0], "click");
  EXPECT_EQ(changes, (std::vector<std::string>{"month", "day"}));
}

TEST(WebuiButtons, SegmentedSelectionAndSize) {
  // Shared values are all selected; an unmatched value selects none; the title is written even
  // when the label is empty; small uses the small size part.
  std::vector<SegmentedButtonOption> opts = {{"a", "", ""}, {"b", "B", ""}, {"a", "A2", ""}};
  Node n = SegmentedButtons(opts, "a", nullptr, true, "");
  auto buttons = testing::all(n, "button");
  ASSERT_EQ(buttons.size(), 3u);
  // An empty extra class must not leave a trailing space.
  EXPECT_EQ(n->Attrs.at("class"), "flex items-center gap-0.5 rounded-md bg-neutral-100 p-0.5");
  EXPECT_EQ(buttons[0]->Attrs.at("class"), segBase + " py-0.5 px-2 text-xs bg-white text-text-heading shadow-sm");
  EXPECT_EQ(buttons[1]->Attrs.at("class"), segBase + " py-0.5 px-2 text-xs text-neutral-500 hover:text-neutral-700");
  // The first and third options share the value "a", so both must look selected although their
  // labels differ.
  EXPECT_EQ(buttons[2]->Attrs.at("class"), buttons[0]->Attrs.at("class"));
  // Equal positions mean that the first title attribute is the empty one. Two failed searches
  // would also compare equal, so the next check rules out npos.
  EXPECT_EQ(RenderHTML(buttons[0]).find("title=\"\""), RenderHTML(buttons[0]).find("title="));
  EXPECT_NE(RenderHTML(buttons[0]).find("title=\"\""), std::string::npos);
  // Without onChange a click is ignored.
  EXPECT_TRUE(testing::fire(buttons[1], "click"));

  Node none = SegmentedButtons(opts, "zzz", nullptr, false, "");
  // The class bg-white occurs in the selected part but not in the unselected one, so its absence
  // shows that a button is unselected.
  for (const Node& b : testing::all(none, "button"))
    EXPECT_EQ(b->Attrs.at("class").find("bg-white"), std::string::npos);
}

}  // namespace
}  // namespace vorn::webui
