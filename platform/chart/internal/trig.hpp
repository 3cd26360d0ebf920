// Sine and cosine for the angles of pie charts.
#pragma once

namespace vorn::chart::internal {

// sin(x) and cos(x), within an ulp, for |x| up to about 1.6 million (pie angles are within
// [-pi/2, 3pi/2]); larger angles are first reduced modulo 2pi, which loses their last digits.
// The classic fdlibm method (Cody-Waite reduction by pi/2 in three parts, then its degree-13
// and degree-14 kernels), which is what the browser's libc runs for these arguments. Not
// std::sin and std::cos: in the browser those bring the reduction for arguments up to 1e308
// with its tables, about 4.5 KB of the client, for angles a chart never has.
double sine(double x);
double cosine(double x);

}  // namespace vorn::chart::internal
