#include "platform/text/space.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::text {
namespace {

TEST(TrimSpace, UnicodeWhiteSpaceAtTheEndsOnly) {
  struct tc {
    std::string in, want;
  };
  const std::vector<tc> cases = {
      {"flex", "flex"},
      {"", ""},
      {" \t\n\v\f\r", ""},
      {"  a b  ", "a b"},
      {"\xc2\xa0"
       "flex"
       "\xe3\x80\x80",
       "flex"},  // U+00A0, U+3000
      {"\xc2\x85"
       "\xe1\x9a\x80"
       "x"
       "\xe2\x80\x8a",
       "x"},  // U+0085, U+1680, U+200A
      {"\xe2\x80\xa8"
       "x"
       "\xe2\x80\xa9"
       "\xe2\x80\xaf"
       "\xe2\x81\x9f",
       "x"},  // U+2028/9, U+202F, U+205F
      {"\xe2\x80\x8b"
       "x",
       "\xe2\x80\x8b"
       "x"},  // U+200B is no white space
      {"\xc0\xa0"
       "x",
       "\xc0\xa0"
       "x"},                      // an overlong space is none
      {"x\xff ", "x\xff"},        // not UTF-8: kept, blank trimmed
      {" \xe2\x80", "\xe2\x80"},  // a cut rune is kept
  };
  for (const tc& c : cases) EXPECT_EQ(TrimSpace(c.in), c.want) << testing::PrintToString(c.in);
}

}  // namespace
}  // namespace vorn::text
