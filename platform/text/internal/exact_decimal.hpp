// Binary floating point to decimal and back, exactly, with big integers and nothing from the C
// library: every finite double is a finite decimal, and the nearest float or double to a decimal
// is found by integer division. The browser client formats and reads its numbers with these, so
// it carries neither printf nor strtod (together about 15 KB of the module); they are slower than
// the C library's, which a client's few numbers do not notice.
#pragma once

#include <cstdint>
#include <string_view>

namespace vorn::text::internal {

// The exact decimal expansion of a finite, positive double: its significant digits (no leading
// or trailing zeros; at most 767 of them) and the power of ten of the first. 3.25 is
// {"325", 3, 0}; 2^-1074 has 751 digits from 4.94...e-324.
struct ExactDecimal {
  char digits[780];
  int count = 0;
  int exp10 = 0;
};
void exactDecimal(double positive, ExactDecimal& out);

// x rounded to `significant` digits (at least 1, at most 19), half to even: the digits as an
// integer of exactly that many digits, the power of ten of the first, and the side of x it lies
// on (-1 below, 0 equal, +1 above). 3.25 to 2 digits is {32, 0, -1}; 9.96 to 2 is {10, 1, +1}.
struct RoundedDecimal {
  uint64_t mantissa = 0;
  int exp10 = 0;
  int side = 0;
};
RoundedDecimal roundDecimal(const ExactDecimal& x, int significant);

// The double or float nearest to the decimal digits × 10^exp10 (digits '0' to '9' only, leading
// zeros allowed, none at all for zero), ties to even: an infinity beyond the type's range, zero
// below half its smallest step. Positive; the caller gives the sign.
double nearestDouble(std::string_view digits, long exp10);
float nearestFloat(std::string_view digits, long exp10);

}  // namespace vorn::text::internal
