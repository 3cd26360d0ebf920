#include "platform/chart/internal/scale.hpp"

#include <cmath>
#include <string>

#include "platform/chart/internal/pow10.hpp"

namespace vorn::chart::internal {

Error checkRange(const Range& r, const char* axis) {
  if (!std::isfinite(r.Min) || !std::isfinite(r.Max)) {
    return Error::New(std::string("chart: ") + axis + " range is not finite");
  }
  if (!(r.Min < r.Max)) return Error::New(std::string("chart: ") + axis + " range is empty");
  if (!std::isfinite(r.Max - r.Min)) {
    return Error::New(std::string("chart: ") + axis + " range is too wide");
  }
  return Error();
}

double niceStep(double span, int maxTicks) {
  const double raw = span / (maxTicks < 1 ? 1 : maxTicks);
  const double exponent = std::floor(std::log10(raw));
  double magnitude = std::isfinite(exponent) ? pow10(static_cast<int>(exponent)) : raw;
  // Guard the edges of the floating-point range: log10 of a subnormal span, or a magnitude
  // that rounds to zero or infinity, still has to give a usable step.
  if (!(magnitude > 0) || !std::isfinite(magnitude)) magnitude = raw;
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    const double step = m * magnitude;
    // A relative tolerance keeps 100/5 at 20 instead of stepping up to 50 over a rounding error.
    if (step >= raw * (1 - 1e-9)) return step;
  }
  return 10 * magnitude;
}

Result<Scale> autoScale(double lo, double hi, int maxTicks) {
  if (lo == hi) hi = lo + 1;
  VORN_TRY(checkRange(Range{lo, hi}, "axis"));
  Scale s;
  s.step = niceStep(hi - lo, maxTicks);
  // Ends that are already multiples (up to rounding) stay put instead of widening by a step.
  const double eps = 1e-9;
  s.range = Range{std::floor(lo / s.step + eps) * s.step, std::ceil(hi / s.step - eps) * s.step};
  if (s.range.Min > lo) s.range.Min = lo;
  if (s.range.Max < hi) s.range.Max = hi;
  VORN_TRY(checkRange(s.range, "axis"));
  s.ticks = ticksWithin(s.range, s.step);
  return s;
}

Result<Scale> fixedScale(const Range& r, int maxTicks, const char* axis) {
  VORN_TRY(checkRange(r, axis));
  Scale s;
  s.range = r;
  s.step = niceStep(r.Max - r.Min, maxTicks);
  s.ticks = ticksWithin(r, s.step);
  return s;
}

std::vector<double> ticksWithin(const Range& r, double step) {
  std::vector<double> out;
  if (!(step > 0) || !std::isfinite(step)) return out;
  const double eps = 1e-9;
  const double first = std::ceil(r.Min / step - eps);
  const double last = std::floor(r.Max / step + eps);
  // niceStep bounds the count; this bound only keeps a caller's odd step from looping long.
  if (!(last - first < 1000)) return out;
  for (double k = first; k <= last; k++) {
    double v = k * step;
    if (std::fabs(v) < step * eps) v = 0;
    out.push_back(v);
  }
  return out;
}

int tickBudget(double pixels, double minGap) {
  const double n = std::floor(pixels / minGap);
  if (!(n >= 2)) return 2;
  return n > 10 ? 10 : static_cast<int>(n);
}

}  // namespace vorn::chart::internal
