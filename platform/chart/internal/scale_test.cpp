/*
 * Checks the axis scale functions against hand-worked tables. The step choice is tested first
 * because both scale builders take their step from it and then fill their ticks through
 * ticksWithin. Computed decimals are compared within a tolerance, while bounds that must hold
 * strictly are compared exactly.
 */
#include "platform/chart/internal/scale.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorn::chart;
using namespace vorn::chart::internal;

TEST(ChartScale, NiceStep) {
  struct Case {
    double span;
    int maxTicks;
    double want;
  };
  // For 71 in 7, raw is 10.14, so 1 x 10 falls short and 2 x 10 wins. In the last row the power of
  // ten underflows to zero, and the raw step stands in for it.
  const Case cases[] = {
      {100, 5, 20},
      {1, 5, 0.2},
      {94, 10, 10},
      {71, 7, 20},
      {3, 6, 0.5},
      {1500, 10, 200},
      {1, 1, 1},
      {7, 1, 10},
      {0.003, 3, 0.001},
      {1e12, 4, 5e11},
      {5e-324, 1, 5e-324},
  };
  for (const Case& c : cases) {
    const double got = niceStep(c.span, c.maxTicks);
    EXPECT_NEAR(got, c.want, c.want * 1e-9) << c.span << " in " << c.maxTicks;
    EXPECT_LE(c.span / got, c.maxTicks * (1 + 1e-9)) << c.span;
  }
}

TEST(ChartScale, AutoScaleWidensToRoundEnds) {
  struct Case {
    double lo, hi;
    int maxTicks;
    double min, max, step;
    size_t ticks;
  };
  const Case cases[] = {
      {0, 71, 7, 0, 80, 20, 5},
      {0, 80, 4, 0, 80, 20, 5},  // ends already on the grid stay
      {-1, 0, 5, -1, 0, 0.2, 6},
      {-0.3, 0.7, 5, -0.4, 0.8, 0.2, 7},
      {5, 5, 5, 5, 6, 0.2, 6},  // an empty span grows by one
      {-3, -3, 2, -3, -2, 0.5, 3},
  };
  for (const Case& c : cases) {
    auto s = autoScale(c.lo, c.hi, c.maxTicks);
    ASSERT_TRUE(s.ok()) << s.error().message();
    EXPECT_NEAR(s->range.Min, c.min, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s->range.Max, c.max, 1e-9) << c.lo << ".." << c.hi;
    EXPECT_NEAR(s->step, c.step, 1e-12) << c.lo << ".." << c.hi;
    EXPECT_EQ(s->ticks.size(), c.ticks) << c.lo << ".." << c.hi;
    // No tolerance here: autoScale pulls an end back to the data if rounding left it inside, so no
    // data point falls off the axis.
    EXPECT_LE(s->range.Min, c.lo);
    EXPECT_GE(s->range.Max, c.hi);
  }
  const double big = std::numeric_limits<double>::max();
  // Both ends are finite, but their difference is infinite, so the first range check refuses it.
  EXPECT_FALSE(autoScale(-big, big, 5).ok());
  EXPECT_FALSE(autoScale(0, big, 3).ok());  // rounding the top end up overflows
  EXPECT_FALSE(autoScale(0, std::nan(""), 3).ok());
}

TEST(ChartScale, FixedScaleKeepsTheRange) {
  auto s = fixedScale(Range{0, 1843}, 10, "x axis");
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s->range.Min, 0);
  EXPECT_EQ(s->range.Max, 1843);
  EXPECT_EQ(s->step, 200);
  // 1843 / 200 is 9.2, so k runs from 0 to 9.
  ASSERT_EQ(s->ticks.size(), 10u);  // 0, 200, ..., 1800
  EXPECT_EQ(s->ticks.back(), 1800);
  EXPECT_EQ(fixedScale(Range{1, 1}, 5, "x axis").error().message(), "chart: x axis range is empty");
}

TEST(ChartScale, TicksWithinCountsEndsDespiteRounding) {
  // 0.1 + 0.2 is a hair above 0.3: the end must still get its tick.
  auto t = ticksWithin(Range{0, 0.1 + 0.2}, 0.1);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_NEAR(t[3], 0.3, 1e-12);
  t = ticksWithin(Range{-0.3, 0.3}, 0.1);
  ASSERT_EQ(t.size(), 7u);
  EXPECT_EQ(t[3], 0);
  // Negative zero equals zero, so the check above would miss it.
  EXPECT_FALSE(std::signbit(t[3]));
  // A billion steps exceeds the bound of 1000.
  EXPECT_TRUE(ticksWithin(Range{0, 1}, 1e-9).empty());  // absurd steps give up, they do not loop
  EXPECT_TRUE(ticksWithin(Range{0, 1}, 0).empty());
}

}  // namespace
