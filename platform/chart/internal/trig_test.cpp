#include "platform/chart/internal/trig.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using vorn::chart::internal::cosine;
using vorn::chart::internal::sine;

// Within an ulp of the host's libm over the angles charts use and far beyond, exact at the
// quadrant points, and NaN for what is not a number.
TEST(ChartTrig, AgreesWithLibmWithinAnUlp) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> pie(-2 * M_PI, 2 * M_PI), wide(-1e6, 1e6);
  for (int i = 0; i < 200000; i++) {
    const double x = i % 2 ? pie(rng) : wide(rng);
    const double s = std::sin(x), c = std::cos(x);
    ASSERT_LE(std::fabs(sine(x) - s), std::fabs(std::nextafter(s, 2.0) - s)) << x;
    ASSERT_LE(std::fabs(cosine(x) - c), std::fabs(std::nextafter(c, 2.0) - c)) << x;
  }
  EXPECT_EQ(sine(0), 0);
  EXPECT_EQ(cosine(0), 1);
  EXPECT_EQ(sine(1e-300), 1e-300);
  EXPECT_NEAR(sine(M_PI / 2), 1, 1e-16);
  EXPECT_NEAR(cosine(M_PI), -1, 1e-16);
  EXPECT_NEAR(sine(1e12), std::sin(1e12), 1e-3);  // reduced modulo 2pi first
  EXPECT_TRUE(std::isnan(sine(NAN)));
  EXPECT_TRUE(std::isnan(cosine(INFINITY)));
}

}  // namespace
