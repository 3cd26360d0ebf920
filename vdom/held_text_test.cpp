/*
 * Checks that heldText carries the expected text for each kind of source, both on its own and once
 * a modifier has handed it to a node. A table pairs conversions with expected texts and one loop
 * runs them all, so a new source needs only a new row. The loop converts afresh for each use,
 * because each modifier takes a heldText of its own.
 */
#include "vdom/held_text.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vdom/el.hpp"

namespace vorn::vdom {
namespace {

// One way of handing a modifier its text, and the text the node must end up with.
struct textCase {
  const char* name;
  // Converts the way an argument of Attr, Prop, Raw or On does.
  std::function<internal::heldText()> text;
  // Not a C string, because one row expects a NUL in the middle.
  std::string want;
};

// A full array with more bytes right behind it: reading on to a NUL picks them up.
struct arrayWithMoreAfter {
  char text[2];
  char after[3];
};

TEST(HeldText, EveryTextSourceGivesExactlyItsText) {
  // Static, so views into it stay valid after a lambda returns. Its first two bytes are "ok" with
  // no NUL behind them, so reading on would give "okay".
  static const std::string kept = "okay";
  const std::vector<textCase> cases = {
      {"literal", []() -> internal::heldText { return "ok"; }, "ok"},
      {"literal with an embedded NUL ends there", []() -> internal::heldText { return "o\0k"; }, "o"},
      {"full mutable array",
       []() -> internal::heldText {
         char v[2] = {'o', 'k'};
         return v;
       },
       "ok"},
      {"full mutable array with bytes after it",
       []() -> internal::heldText {
         // Reading up to the NUL would give "okXY"; the array's bound of 2 has to end the text.
         arrayWithMoreAfter a = {{'o', 'k'}, {'X', 'Y', '\0'}};
         return a.text;
       },
       "ok"},
      {"mutable array ending in a NUL",
       []() -> internal::heldText {
         // Five bytes, o, k and three NULs: the text ends at the first NUL, not at the bound.
         char v[5] = "ok";
         return v;
       },
       "ok"},
      {"char*",
       []() -> internal::heldText {
         static char buffer[] = "ok";
         char* p = buffer;
         return p;
       },
       "ok"},
      {"const char*",
       []() -> internal::heldText {
         const char* p = "ok";
         return p;
       },
       "ok"},
      {"null char*",
       []() -> internal::heldText {
         char* p = nullptr;
         return p;
       },
       ""},
      {"null const char*",
       []() -> internal::heldText {
         const char* p = nullptr;
         return p;
       },
       ""},
      {"std::string",
       []() -> internal::heldText {
         // Gone before the loop reads the text, so the held text must not point into it.
         const std::string s = "ok";
         return s;
       },
       "ok"},
      {"std::string moved in, embedded NUL kept",
       []() -> internal::heldText { return std::string("o\0k", 3); }, std::string("o\0k", 3)},
      {"string_view not ending in a NUL",
       []() -> internal::heldText { return std::string_view(kept).substr(0, 2); }, "ok"},
      {"Str",
       []() -> internal::heldText {
         const Str s("ok");
         return s;
       },
       "ok"},
      {"Borrowed", []() -> internal::heldText { return Borrowed{std::string_view(kept).substr(0, 2)}; }, "ok"},
  };
  for (const textCase& c : cases) {
    EXPECT_EQ(c.text().get(), c.want) << c.name;
    // The text as each kind of modifier gives it to the node.
    Node keys = El("div", Attr(c.text(), "a"), Prop(c.text(), "p"), On(c.text(), [] {}), Raw(c.text()));
    Node values = El("div", Attr("k", c.text()), Prop("k", c.text()));
    // Stops the test on an empty table, whose begin() has no entry to read. An empty key, as the
    // null rows give, still counts as one entry.
    ASSERT_EQ(keys->Attrs.size(), 1u) << c.name;
    EXPECT_EQ(keys->Attrs.begin()->first.view(), c.want) << c.name << ": Attr key";
    EXPECT_EQ(keys->Props.begin()->first.view(), c.want) << c.name << ": Prop key";
    EXPECT_EQ(keys->Events.begin()->first.view(), c.want) << c.name << ": On event name";
    EXPECT_EQ(keys->HTML.view(), c.want) << c.name << ": Raw markup";
    EXPECT_EQ(values->Attrs.at("k").view(), c.want) << c.name << ": Attr value";
    EXPECT_EQ(values->Props.at("k").view(), c.want) << c.name << ": Prop value";
  }
}

}  // namespace
}  // namespace vorn::vdom
