// Floating-point numbers as decimal text, the same in every process locale: the decimal point is
// always '.', whatever setlocale chose, and text that uses another one is refused.
//
//   char buf[kFloatTextRoom];
//   std::string_view(buf, WriteGeneral(buf, 3.25, 6) - buf);  // "3.25", also under de_DE
//   double v;
//   ParseFloat("3.25", v);                                     // true, v == 3.25
//   Shortest(0.1);                                             // digits "1", exp10 -1
//
// Safe on any thread: nothing here changes the process locale.
#pragma once

#include <cstddef>
#include <string_view>
#include <version>

// std::to_chars and std::from_chars for floating point, where the standard library says it has
// both. libc++ 14 (the wasm32 client's) has no floating-point from_chars, and its to_chars alone
// would bring about 110 KB of tables into the client; there the exact forms below serve, which
// need neither tables nor the C library's printf and strtod.
#if defined(__cpp_lib_to_chars)
#define VORN_TEXT_FLOAT_CHARCONV 1
#endif

namespace vorn::text {

// Room WriteGeneral needs at its destination for any value and precision up to 17.
inline constexpr std::size_t kFloatTextRoom = 32;

// The shortest decimal that reads back as a finite, positive number: its significant digits
// (no trailing zeros) and the power of ten of the first one. 3.25 is {"325", 3, 0}; 1e-7 is
// {"1", 1, -7}. A float is read back as a float, so it needs no more digits than a float has.
struct ShortestDecimal {
  char digits[17];
  int count = 0;
  int exp10 = 0;
  std::string_view view() const { return std::string_view(digits, static_cast<std::size_t>(count)); }
};
ShortestDecimal Shortest(double positive);
ShortestDecimal Shortest(float positive);

// Writes v as printf's "%.*g" does in the C locale, with `precision` (1 to 17) significant
// digits: "3.25", "1e+07", "-0", "inf", "nan". Returns the end; writes no NUL.
char* WriteGeneral(char* p, double v, int precision);

// Reads the whole of s as a decimal number: an optional '-', digits with an optional '.', an
// optional exponent ("3.25", "-1e-7", ".5", "2."). The result is the nearest double; a magnitude
// beyond the double range gives an infinity of its sign, one below it zero. False, and v
// untouched, for anything else: empty, a '+', white space, trailing bytes, "3,25", hex, inf, nan.
bool ParseFloat(std::string_view s, double& v);

namespace internal {
// The two ways the functions above are made: std::to_chars / std::from_chars where the standard
// library has them for floating point (VORN_TEXT_FLOAT_CHARCONV), and otherwise exactly, with big
// integers (internal/exact_decimal.hpp), which no locale touches. The public functions use the
// first where it exists; the tests hold both to the same results.
#if defined(VORN_TEXT_FLOAT_CHARCONV)
ShortestDecimal shortestCharconv(double positive);
ShortestDecimal shortestCharconv(float positive);
char* writeGeneralCharconv(char* p, double v, int precision);
bool parseFloatCharconv(std::string_view s, double& v);
#endif
ShortestDecimal shortestExact(double positive);
ShortestDecimal shortestExact(float positive);
char* writeGeneralExact(char* p, double v, int precision);
bool parseFloatExact(std::string_view s, double& v);
}  // namespace internal

}  // namespace vorn::text
