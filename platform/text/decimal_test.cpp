/*
 * Checks decimal writing and reading at the edges of the 64-bit range. Writing is tried both
 * through the string functions and directly into a buffer, where the returned end pointer gives
 * the length; reading is tried with digit strings that fit, that overflow and that hold other
 * characters.
 */
#include "platform/text/decimal.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace vorn::text {
namespace {

TEST(Decimal, WritesEveryInt64) {
  struct Case {
    int64_t v;
    std::string want;
  };
  for (const Case& c : std::initializer_list<Case>{{0, "0"},
                                                   {7, "7"},
                                                   {-7, "-7"},
                                                   {1000, "1000"},
                                                   {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
                                                   {std::numeric_limits<int64_t>::min(), "-9223372036854775808"}}) {
    EXPECT_EQ(Decimal(c.v), c.want);
  }
  std::string out = "n=";
  // The largest uint64_t has 20 digits, which fills kDecimalRoom exactly.
  AppendUnsignedDecimal(out, std::numeric_limits<uint64_t>::max());
  AppendDecimal(out, int64_t{-1});
  EXPECT_EQ(out, "n=18446744073709551615-1") << "appends after what is there";
  char buf[kDecimalRoom + 1];
  EXPECT_EQ(std::string(buf, WriteDecimal(buf, std::numeric_limits<int64_t>::min())), "-9223372036854775808");
  // 99 and 100 lie on either side of the writer's loop bound: 99 skips the loop and is copied as
  // one pair, while 100 takes one pass for "00" and then writes the single digit 1.
  EXPECT_EQ(std::string(buf, WriteUnsignedDecimal(buf, 99)), "99");
  EXPECT_EQ(std::string(buf, WriteUnsignedDecimal(buf, 100)), "100");
}

TEST(Decimal, ParseCountTakesDigitsThatFit) {
  struct Case {
    std::string in;
    int64_t want;
  };
  // The value one past the maximum is refused at its last digit, the twenty nines at the
  // nineteenth. "1 " shows that a bad byte after valid digits discards the value read so far.
  for (const Case& c : std::initializer_list<Case>{{"0", 0},
                                                   {"007", 7},
                                                   {"1234", 1234},
                                                   {"9223372036854775807", std::numeric_limits<int64_t>::max()},
                                                   {"9223372036854775808", -1},
                                                   {"99999999999999999999", -1},
                                                   {"", -1},
                                                   {"-1", -1},
                                                   {"+1", -1},
                                                   {" 1", -1},
                                                   {"1 ", -1},
                                                   {"1e3", -1},
                                                   {"0x10", -1}}) {
    EXPECT_EQ(ParseCount(c.in), c.want) << c.in;
  }
}

}  // namespace
}  // namespace vorn::text
