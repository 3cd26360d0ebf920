/*
 * Decodes each input in both strictnesses and compares value and size, with a default Rune
 * standing for rejection.
 */
#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

namespace vorn::text {
namespace {

TEST(UTF8, TheTwoStrictnessesDifferOnlyOnSurrogatesAndPastTheLastCodePoint) {
  struct Case {
    std::string_view in;
    Rune strict, loose;
  };
  // C0 A0 carries the value 0x20, below the two-byte minimum of 0x80, so both forms reject it. In
  // the last three rows only the loose form succeeds: a surrogate, the first value past U+10FFFF,
  // and 0x1FFFFF, the largest that four bytes can carry.
  const Case cases[] = {
      {"a", {'a', 1}, {'a', 1}},
      {"\xC3\xA9x", {0xE9, 2}, {0xE9, 2}},
      {"\xE2\x80\xA8", {0x2028, 3}, {0x2028, 3}},
      {"\xF0\x9F\x98\x80", {0x1F600, 4}, {0x1F600, 4}},
      {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4}, {0x10FFFF, 4}},
      {"", {}, {}},
      {"\x80", {}, {}},                  // a stray continuation byte
      {"\xC3", {}, {}},                  // cut short
      {"\xE2\x28\xA1", {}, {}},          // a continuation byte missing
      {"\xC0\xA0", {}, {}},              // overlong space
      {"\xE0\x80\xA0", {}, {}},          // overlong space
      {"\xF8\x88\x80\x80\x80", {}, {}},  // five-byte form
      {"\xED\xA0\x80", {}, {0xD800, 3}},
      {"\xF4\x90\x80\x80", {}, {0x110000, 4}},
      {"\xF7\xBF\xBF\xBF", {}, {0x1FFFFF, 4}},
  };
  for (const Case& c : cases) {
    const Rune s = DecodeUTF8(c.in), l = DecodeUTF8Loose(c.in);
    // PrintToString escapes unprintable bytes, which keeps failure messages readable for malformed
    // input.
    EXPECT_EQ(s.size, c.strict.size) << testing::PrintToString(c.in);
    EXPECT_EQ(s.value, c.strict.value) << testing::PrintToString(c.in);
    EXPECT_EQ(l.size, c.loose.size) << testing::PrintToString(c.in);
    EXPECT_EQ(l.value, c.loose.value) << testing::PrintToString(c.in);
  }
}

}  // namespace
}  // namespace vorn::text
