// Axis scales: checking ranges, widening automatic ranges to round numbers, and choosing tick
// steps that people read easily (1, 2 or 5 times a power of ten).
#pragma once

#include <vector>

#include "platform/chart/chart.hpp"
#include "platform/error/error.hpp"

namespace vorn::chart::internal {

// An error unless `r` is finite, not empty (Min < Max) and its width is itself finite.
Error checkRange(const Range& r, const char* axis);

// The smallest step of the form 1, 2 or 5 x 10^k that divides `span` into at most `maxTicks`
// intervals. `span` must be finite and positive; `maxTicks` at least 1.
//   niceStep(100, 5) == 20    niceStep(1, 5) == 0.2    niceStep(94, 10) == 10
double niceStep(double span, int maxTicks);

// A scale: the axis range, the distance between ticks and the ticks themselves.
struct Scale {
  Range range;
  double step = 0;
  std::vector<double> ticks;
};

// The scale for data spanning [lo, hi]: the range widened outwards to multiples of a nice
// step, at most `maxTicks` intervals. An empty span (lo == hi) first grows by one above.
// An error when lo or hi is not finite or the widened range overflows.
Result<Scale> autoScale(double lo, double hi, int maxTicks);

// The scale for a range the caller fixed: the range as given, ticks at the nice multiples
// inside it. An error when the range is not finite or empty.
Result<Scale> fixedScale(const Range& r, int maxTicks, const char* axis);

// The multiples of `step` that lie in [r.Min, r.Max], ascending; ends that miss a multiple by a
// rounding error still count. Values carry the rounding of k x step (3 x 0.1 is
// 0.30000000000000004): format them with `tickLabel`.
std::vector<double> ticksWithin(const Range& r, double step);

// How many tick intervals fit an axis of `pixels` length with ticks at least `minGap` apart;
// at least 2 and at most 10.
int tickBudget(double pixels, double minGap);

}  // namespace vorn::chart::internal
