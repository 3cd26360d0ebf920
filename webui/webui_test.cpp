/*
 * Tests the kit's helpers for joining classes, choosing defaults, attaching children and
 * formatting integers. There are two class joiners, cxList and the buffer-based classText, with
 * separate code for the common case; cx is checked against literal results, and classText is then
 * checked against cxList. A change to trimming or joining in one therefore has to be made in the
 * other as well.
 */
#include "webui/webui.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "vdom/el.hpp"
#include "vdom/render_html.hpp"
#include "webui/internal/class_text.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;

TEST(WebuiHelpers, CxJoinsTrimmedNonBlankParts) {
  // Non-ASCII white space written as UTF-8 escapes so the table shows what each case holds.
  struct Case {
    // Printed on failure, since many of the strings differ only in invisible bytes.
    const char* name;
    std::string got;
    const char* want;
  };
  // The literals are split around "a" and "b" because a hex escape takes in every hex digit that
  // follows: "\x85a" would be read as one escape that is too large. In the last row 19 parts are
  // not blank; the 17th, "q", finds the array of 16 full, so "a" to "p" are joined first and the
  // rest is appended.
  const Case cases[] = {
      {"no parts", cx(), ""},
      {"blank parts", cx("", "  ", "\t"), ""},
      {"trims and drops empty", cx(" flex ", "", "w-full p-5"), "flex w-full p-5"},
      {"inner spaces kept", cx("a  b", "c"), "a  b c"},
      {"duplicates kept", cx("p-2", "p-2"), "p-2 p-2"},
      {"ascii controls", cx("\n\r\v\fa\t", "b"), "a b"},
      {"nel and nbsp", cx("\xC2\x85"
                          "a"
                          "\xC2\xA0",
                          "\xC2\xA0"),
       "a"},
      {"ogham space", cx("\xE1\x9A\x80"
                         "a"),
       "a"},
      {"en quad to hair space", cx("\xE2\x80\x80"
                                   "a"
                                   "\xE2\x80\x8A"),
       "a"},
      {"line and paragraph separators", cx("\xE2\x80\xA8"
                                           "a"
                                           "\xE2\x80\xA9"),
       "a"},
      {"narrow nbsp, math space, ideographic", cx("\xE2\x80\xAF\xE2\x81\x9F"
                                                  "a"
                                                  "\xE3\x80\x80"),
       "a"},
      {"zero width space is not white space", cx("\xE2\x80\x8B"
                                                 "a"),
       "\xE2\x80\x8B"
       "a"},
      {"inner nbsp kept", cx("a\xC2\xA0"
                             "b"),
       "a\xC2\xA0"
       "b"},
      {"non-space multibyte kept at both ends", cx("\xE2\x86\x92"
                                                   "a"
                                                   "\xE2\x88\x92"),
       "\xE2\x86\x92"
       "a"
       "\xE2\x88\x92"},
      {"overlong space is not trimmed", cx("\xC0\xA0"
                                           "a"),
       "\xC0\xA0"
       "a"},
      {"stray continuation byte stops trimming", cx("a\x80 "), "a\x80"},
      {"std::string parts", cx(std::string(" x "), std::string_view("y")), "x y"},
      {"more parts than any component passes",
       cx("a", " ", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "", "q", "r", " s "),
       "a b c d e f g h i j k l m n o p q r s"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.name;
}

TEST(WebuiHelpers, ClassTextJoinsExactlyLikeCx) {
  // The components' own joiner (no heap string) against cx, including lists longer than its
  // buffer and more parts than it measures at once.
  const std::string wide(300, 'w');
  auto same = [](std::initializer_list<std::string_view> parts) {
    // view() may point into the classText object itself, so the comparison happens while that
    // temporary is still alive.
    EXPECT_EQ(internal::classText(parts).view(), cxList(parts));
  };
  // Nothing is kept here or in the next call, so the constructor returns early and the view must
  // be empty.
  same({});
  same({"", "  ", "\t"});
  same({" flex ", "", "w-full p-5"});
  same({
      "\xC2\xA0"
      "a",
      "b\xE3\x80\x80", "a  b"});
  // 300 + 1 + 300 = 601 characters, which sends the result to the heap string instead of the
  // inline buffer.
  same({wide, wide});
  same({wide, "", wide, " c "});
  // 21 parts exceed the limit of 16, which counts blank ones too, so classText hands the whole
  // list to cxList.
  same({"a", " ", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "", "q", "r", " s "});
  EXPECT_EQ(internal::classes("x", std::string(" y "), std::string_view("z")).str(), "x y z");
}

TEST(WebuiHelpers, PickOnlyEmptyCountsAsMissing) {
  EXPECT_EQ(pick("", "button"), "button");
  // A blank string is a value here: unlike cx, pick does not trim.
  EXPECT_EQ(pick(" ", "button"), " ");
  EXPECT_EQ(pick("submit", "button"), "submit");
}

TEST(WebuiHelpers, KidsAppendsPresentChildrenInOrder) {
  Node first = vdom::Text("1");
  Node second = vdom::Text("2");
  std::vector<vdom::Mod> mods = kids({vdom::Attr("class", "c")}, {nullptr, nullptr});
  // Only the attribute is left: kids filters out null children itself and does not leave them to
  // the element.
  EXPECT_EQ(mods.size(), 1u);
  Node onlyNils = vdom::El("div", mods);
  EXPECT_TRUE(onlyNils->Children.empty());

  // The null in the middle leaves no gap, so `second` ends up at index 1.
  Node n = vdom::El("div", kids({vdom::Attr("class", "c")}, {first, nullptr, second}));
  ASSERT_EQ(n->Children.size(), 2u);
  EXPECT_EQ(n->Children[0], first);
  EXPECT_EQ(n->Children[1], second);
  EXPECT_EQ(RenderHTML(n), "<div class=\"c\">12</div>");
}

TEST(WebuiHelpers, DecimalFormatsAllInt64) {
  EXPECT_EQ(decimal(0), "0");
  EXPECT_EQ(decimal(12), "12");
  EXPECT_EQ(decimal(-7), "-7");
  EXPECT_EQ(decimal(INT64_MAX), "9223372036854775807");
  // The most negative value has no positive counterpart in int64_t, so negating it before
  // formatting would overflow.
  EXPECT_EQ(decimal(INT64_MIN), "-9223372036854775808");
}

}  // namespace
}  // namespace vorn::webui
