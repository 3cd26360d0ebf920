// Powers of ten for axis steps and rounding.
#pragma once

namespace vorn::chart::internal {

// 10^k correctly rounded, for any k (0 below about -324, infinity above 308). Exact powers
// (k in 0..22) and their reciprocals come from a table, the rest from the decimal parser,
// which rounds correctly: std::pow does not always (10^23 one unit off with glibc), and in the
// browser it brings about 7 KB of tables that nothing else needs.
double pow10(int k);

}  // namespace vorn::chart::internal
