/*
 * Computes sine and cosine by bringing the angle into [-pi/4, pi/4] and evaluating a polynomial
 * there. Both entry points take the same path: a non-finite angle returns at once, one past
 * kLargest goes through wrap first, one that is small enough goes straight to a kernel, and the
 * rest go through reduce. The quadrant number from reduce, taken modulo 4, picks the kernel and
 * the sign. No state is kept between calls.
 */
#include "platform/chart/internal/trig.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace vorn::chart::internal {
namespace {

// Kernels on [-pi/4, pi/4]: x is the reduced argument, y the tail of its reduction.
double kernelSin(double x, double y, bool hasTail) {
  const double S1 = -1.66666666666666324348e-01, S2 = 8.33333333332248946124e-03,
               S3 = -1.98412698298579493134e-04, S4 = 2.75573137070700676789e-06,
               S5 = -2.50507602534068634195e-08, S6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double w = z * z;
  const double r = S2 + z * (S3 + z * S4) + z * w * (S5 + z * S6);
  const double v = z * x;
  if (!hasTail) return x + v * (S1 + z * r);
  return x - ((z * (0.5 * y - v * r) - y) - v * S1);
}

double kernelCos(double x, double y) {
  const double C1 = 4.16666666666666019037e-02, C2 = -1.38888888888741095749e-03,
               C3 = 2.48015872894767294178e-05, C4 = -2.75573143513906633035e-07,
               C5 = 2.08757232129817482790e-09, C6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w = z * z;
  const double r = z * (C1 + z * (C2 + z * C3)) + w * w * (C4 + z * (C5 + z * C6));
  const double hz = 0.5 * z;
  const double u = 1.0 - hz;
  // (1.0 - u) - hz recovers what rounding lost in u, and x * y corrects for the tail; regrouping
  // the terms would lose both gains.
  return u + (((1.0 - u) - hz) + (z * r - x * y));
}

uint32_t highWord(double x) {
  uint64_t bits;
  std::memcpy(&bits, &x, sizeof bits);
  return static_cast<uint32_t>(bits >> 32);
}

// x - n*pi/2 as y[0] + y[1], |y| <= pi/4; returns n. pi/2 is held in three parts, the later
// ones used only when the first subtraction cancels most bits.
int reduce(double x, double y[2]) {
  const double invpio2 = 6.36619772367581382433e-01;
  const double pio2_1 = 1.57079632673412561417e+00, pio2_1t = 6.07710050650619224932e-11;
  const double pio2_2 = 6.07710050630396597660e-11, pio2_2t = 2.02226624879595063154e-21;
  const double pio2_3 = 2.02226624871116645580e-21, pio2_3t = 8.47842766036889956997e-32;
  // Near 1.5 * 2^52 doubles are 1 apart, so adding and subtracting this rounds to the nearest
  // integer: x = 2 gives 1.27, then fn = 1. Floating-point reassociation would break it.
  const double toint = 1.5 / 2.220446049250313080847e-16;
  const double fn = x * invpio2 + toint - toint;
  const int n = static_cast<int>(fn);
  double r = x - fn * pio2_1;
  double w = fn * pio2_1t;
  y[0] = r - w;
  // The gap between the binary exponents of x and y[0] tells how many leading bits cancelled.
  const int ex = static_cast<int>(highWord(x) >> 20 & 0x7ff);
  int ey = static_cast<int>(highWord(y[0]) >> 20 & 0x7ff);
  if (ex - ey > 16) {
    double t = r;
    w = fn * pio2_2;
    r = t - w;
    w = fn * pio2_2t - ((t - r) - w);
    y[0] = r - w;
    ey = static_cast<int>(highWord(y[0]) >> 20 & 0x7ff);
    if (ex - ey > 49) {
      t = r;
      w = fn * pio2_3;
      r = t - w;
      w = fn * pio2_3t - ((t - r) - w);
      y[0] = r - w;
    }
  }
  // What y[0] could not hold, which the kernels take as y.
  y[1] = (r - y[0]) - w;
  return n;
}

// Past this the three-part reduction loses accuracy.
constexpr double kLargest = 1647099.0;

// The result keeps the sign of x and lies within one turn, so reduce may still be needed.
double wrap(double x) { return std::fmod(x, 6.28318530717958647692); }

}  // namespace

double sine(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) > kLargest) x = wrap(x);
  if (std::fabs(x) <= 0.785398163397448279) return kernelSin(x, 0, false);
  double y[2];
  // The mask also works for negative n: x = -pi/2 gives n = -1, and -1 & 3 is 3, so the result is
  // -cos(0) = -1.
  switch (reduce(x, y) & 3) {
    case 0: return kernelSin(y[0], y[1], true);
    case 1: return kernelCos(y[0], y[1]);
    case 2: return -kernelSin(y[0], y[1], true);
    default: return -kernelCos(y[0], y[1]);
  }
}

double cosine(double x) {
  if (!std::isfinite(x)) return x - x;
  if (std::fabs(x) > kLargest) x = wrap(x);
  if (std::fabs(x) <= 0.785398163397448279) return kernelCos(x, 0);
  double y[2];
  switch (reduce(x, y) & 3) {
    case 0: return kernelCos(y[0], y[1]);
    case 1: return -kernelSin(y[0], y[1], true);
    case 2: return -kernelCos(y[0], y[1]);
    default: return kernelSin(y[0], y[1], true);
  }
}

}  // namespace vorn::chart::internal
