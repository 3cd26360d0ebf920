#include "platform/chart/internal/pow10.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace {

using vorn::chart::internal::pow10;

// Every power a double can hold, against the decimal parser's correctly rounded reading of
// "1eK"; past the ends, zero and infinity.
TEST(ChartPow10, EveryPowerIsCorrectlyRounded) {
  for (int k = -340; k <= 320; ++k) {
    char text[16];
    std::snprintf(text, sizeof text, "1e%d", k);
    EXPECT_EQ(pow10(k), std::strtod(text, nullptr)) << k;
  }
  EXPECT_EQ(pow10(23), 1e23);  // std::pow gives the next double up with glibc
  EXPECT_EQ(pow10(-1), 0.1);
  EXPECT_EQ(pow10(-100000), 0.0);
  EXPECT_EQ(pow10(100000), std::numeric_limits<double>::infinity());
  EXPECT_EQ(pow10(std::numeric_limits<int>::min()), 0.0);
}

}  // namespace
