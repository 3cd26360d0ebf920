/*
 * Checks Quote against a table of whole results, outer quotes included, from short escapes to
 * invisible characters.
 */
#include "platform/text/quote.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::text {
namespace {

TEST(Quote, DoubleQuotesWithEscapes) {
  struct Case {
    std::string in, want;
  };
  // The row with a leading NUL passes its length, 3, since a bare literal would end there; "\xff"
  // is split from "a", which the hex escape would otherwise absorb.
  const Case cases[] = {
      {"", "\"\""},
      {":8085", "\":8085\""},
      {"a\"b\\c", "\"a\\\"b\\\\c\""},
      {"\a\b\f\n\r\t\v", "\"\\a\\b\\f\\n\\r\\t\\v\""},
      {std::string("\x00\x1f\x7f", 3), "\"\\x00\\x1f\\x7f\""},
      {"caf\xc3\xa9 \xe2\x80\x94", "\"caf\xc3\xa9 \xe2\x80\x94\""},  // é and the em dash stay
      {"\xff"
       "a\xc3",
       "\"\\xffa\\xc3\""},             // bytes that are not UTF-8
      {"\xc0\xaf", "\"\\xc0\\xaf\""},  // overlong form
      {"\xc2\x85|\xe2\x80\xa8|\xef\xbb\xbf", "\"\\u0085|\\u2028|\\ufeff\""},
      {"\xf3\xa0\x80\x81", "\"\\U000e0001\""},
  };
  // EXPECT lets later rows run after a mismatch.
  for (const Case& c : cases) EXPECT_EQ(Quote(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace vorn::text
