/*
 * Pins the exact markup the icon helpers render and spot-checks the class tables. Whole strings
 * are compared, so a changed class order, attribute or path fails a case even when the drawing
 * would look the same. The expected svg tags list their attributes alphabetically, while a
 * drawing's inner markup appears just as it was registered. The icon cases share one process-wide
 * registry: the start-up checks and the golden strings need it in its initial state, so the case
 * that registers icons restores it before it ends.
 */
#include "webui/icons.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vdom/render_html.hpp"
#include "webui/general.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;

// The whole content of the "check" icon. Its attributes keep the order strokePath writes them in,
// because registered content goes into the svg as raw markup.
const std::string checkPath =
    "<path stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
    "fill=\"none\" d=\"m4.5 12.75 6 6 9-13.5\"/>";

TEST(WebuiIcons, StrokePathMarkup) {
  // Coordinates go only into d; the stroke attributes around them are fixed.
  EXPECT_EQ(strokePath("M1 2h3"),
            "<path stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
            "fill=\"none\" d=\"M1 2h3\"/>");
  // Path data is inserted as it stands, not escaped.
  EXPECT_EQ(strokePath("a&b"),
            "<path stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
            "fill=\"none\" d=\"a&b\"/>");
}

TEST(WebuiIcons, StartupRegistry) {
  const char* names[] = {"chevron-left", "chevron-right", "chevron-down", "chevron-up", "check",
                         "xmark", "x", "plus", "minus", "bars", "arrow-right", "external-link",
                         "info", "triangle-exclamation", "circle-check"};
  auto& reg = iconRegistry();
  // With the loop below this fixes the exact set: fifteen distinct names are all found and the
  // size is fifteen, so no other name can be present.
  EXPECT_EQ(reg.size(), 15u);
  for (const char* n : names) {
    auto it = reg.find(n);
    // Fatal on purpose: the next checks dereference the iterator, which must not be end().
    ASSERT_NE(it, reg.end()) << n;
    EXPECT_EQ(it->second.viewBox, "0 0 24 24") << n;
    // One stroked path each.
    EXPECT_EQ(it->second.content.rfind("<path stroke=\"currentColor\" stroke-width=\"2\"", 0), 0u) << n;
    // The rfind at position 0 above is a prefix test, so the first path starts at offset 0.
    // Searching from offset 1 therefore finds only a second one.
    EXPECT_EQ(it->second.content.find("<path", 1), std::string::npos) << n;
  }
  EXPECT_EQ(reg.at("chevron-down").content, strokePath("m19.5 8.25-7.5 7.5-7.5-7.5"));
  EXPECT_EQ(reg.at("check").content, checkPath);
  EXPECT_EQ(reg.at("xmark").content, strokePath("M6 18 18 6M6 6l12 12"));
  // Two separate entries with equal content, so replacing one with RegisterIcon leaves the other
  // as it was.
  EXPECT_EQ(reg.at("x").content, reg.at("xmark").content);
  // IconGolden uses "envelope" as its unregistered name, so it would fail too if that became a
  // start-up icon.
  for (const char* absent : {"envelope", "circle-xmark", "circle-info"}) EXPECT_EQ(reg.count(absent), 0u) << absent;
}

TEST(WebuiIcons, IconGolden) {
  struct Case {
    const char* name;
    Node got;
    std::string want;
  };
  // Sizes 0 and -3 both become 16, and a class of one blank leaves no trailing space after
  // "shrink-0". IconInline puts its own classes between "shrink-0" and the caller's, as in
  // "shrink-0 inline-block align-middle mr-1".
  const Case cases[] = {
      {"unregistered, size 0", Icon("envelope", 0, ""),
       "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"16\" viewBox=\"0 0 24 24\" "
       "width=\"16\" xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
      {"negative size", Icon("envelope", -3, " "),
       "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"16\" viewBox=\"0 0 24 24\" "
       "width=\"16\" xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
      {"check 18 with class", Icon("check", 18, "text-red-700"),
       "<svg aria-hidden=\"true\" class=\"shrink-0 text-red-700\" fill=\"currentColor\" height=\"18\" "
       "viewBox=\"0 0 24 24\" width=\"18\" xmlns=\"http://www.w3.org/2000/svg\">" +
           checkPath + "</svg>"},
      {"inline", IconInline("check", 16, ""),
       "<svg aria-hidden=\"true\" class=\"shrink-0 inline-block align-middle\" fill=\"currentColor\" height=\"16\" "
       "viewBox=\"0 0 24 24\" width=\"16\" xmlns=\"http://www.w3.org/2000/svg\">" +
           checkPath + "</svg>"},
      {"inline with class", IconInline("nope", 20, "mr-1"),
       "<svg aria-hidden=\"true\" class=\"shrink-0 inline-block align-middle mr-1\" fill=\"currentColor\" "
       "height=\"20\" viewBox=\"0 0 24 24\" width=\"20\" xmlns=\"http://www.w3.org/2000/svg\"></svg>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RenderHTML(c.got), c.want) << c.name;
    // Events do not show in the HTML, so the absence of handlers needs its own check.
    EXPECT_TRUE(testing::handlerNames(c.got).empty()) << c.name;
  }
}

TEST(WebuiIcons, RegisterIconAddsAndReplaces) {
  // The registry is process-wide; put it back so the other cases see the start-up icons in any
  // order they run.
  const auto startup = iconRegistry();
  // The second call wins whole: the drawing below has the view box "0 0 16 16" and the rect, with
  // nothing left of the circle.
  RegisterIcon("envelope", "0 0 20 20", "<circle r=\"1\"/>");
  RegisterIcon("envelope", "0 0 16 16", "<rect/>");
  EXPECT_EQ(RenderHTML(Icon("envelope", 12, "")),
            "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"12\" viewBox=\"0 0 16 16\" "
            "width=\"12\" xmlns=\"http://www.w3.org/2000/svg\"><rect/></svg>");
  // Start-up icons can be replaced as well, and empty content is stored as given.
  RegisterIcon("check", "0 0 1 1", "");
  EXPECT_EQ(iconRegistry().at("check").viewBox, "0 0 1 1");
  EXPECT_EQ(iconRegistry().at("check").content, "");
  // startup is a copy, since auto drops the reference, so this assignment both removes "envelope"
  // and brings back the first "check". The checks above are non-fatal EXPECTs; a failing ASSERT
  // would return early and skip this line.
  iconRegistry() = startup;
}

TEST(WebuiIcons, IconSizeAndLoader) {
  EXPECT_EQ(iconSize(true), 14);
  EXPECT_EQ(iconSize(false), 16);
  EXPECT_EQ(RenderHTML(Loader()),
            "<div class=\"flex items-center justify-center p-8\"><div class=\"h-8 w-8 border-4 border-sky-700 "
            "border-t-transparent rounded-full animate-spin\"></div></div>");
}

TEST(WebuiTables, SizesAndFallbacks) {
  EXPECT_EQ(btnColors().size(), 14u);
  EXPECT_EQ(btnOutlineColors().size(), 12u);
  // Each count is 0 or 1, so the sum is 0 only when both names are absent.
  EXPECT_EQ(btnOutlineColors().count("secondary") + btnOutlineColors().count("ghost"), 0u);
  EXPECT_EQ(badgeColors().size(), 6u);
  EXPECT_EQ(alertColors().size(), 6u);
  EXPECT_EQ(menuPlacementClasses().size(), 6u);
  EXPECT_EQ(modalSizes().size(), 10u);

  struct Case {
    std::string got, want;
  };
  // "ghost" has a filled entry but no outline one, so the outline lookup takes the one for
  // "neutral"; an empty key is an ordinary miss. Plain lookup has no fallback, so "huge" gives "".
  // The result cannot tell a miss from an empty entry: PrettyTableColLeft is present with an empty
  // value, while colour 5, one past PrettyTableColorDarkBlue, has none.
  const Case cases[] = {
      {lookupOr(btnColors(), "ghost", "neutral"),
       "shadow-none bg-transparent text-neutral-600 border-none hover:bg-neutral-100"},
      {lookupOr(btnOutlineColors(), "ghost", "neutral"), "text-neutral-700"},
      {lookupOr(btnColors(), "", "neutral"), "shadow-xs bg-neutral-700 text-white hover:bg-neutral-800"},
      {lookupOr(badgeColors(), "purple", "neutral"), "text-white bg-neutral-500"},
      {lookupOr(alertColors(), "purple", "white"), "bg-white border-neutral-100"},
      {lookupOr(menuPlacementClasses(), "top-end", "bottom-start"), "bottom-full right-0 mb-1"},
      {lookup(modalSizes(), "5xlarge"), "max-w-[90rem]"},
      {lookup(modalSizes(), "huge"), ""},
      {lookup(ptHeaderInnerPos(), PrettyTableColLeft), ""},
      {lookup(ptHeaderInnerPos(), PrettyTableColCenter), "justify-center"},
      {lookup(ptRowHoverCls(), PrettyTableColorDarkBlue), "[&_tr:hover]:!bg-sky-100"},
      {lookup(ptBodyPaddingCls(), PrettyTableSizeSuperCompact), "text-xs [&_td]:py-0.5 [&_td]:px-2"},
      {lookup(ptHeaderColorCls(), 5), ""},
      {lookup(ptPosCls(), -1), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

}  // namespace
}  // namespace vorn::webui
