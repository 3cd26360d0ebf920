// Integers in decimal, without locale or printf: "-9223372036854775808", "0", "42", and the
// digit strings of protocols (Content-Length, byte ranges) read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace vorn::text {

namespace internal {
// "00" to "99": two digits per division when writing an integer.
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
}  // namespace internal

// Room WriteUnsignedDecimal and WriteDecimal need at their destination.
inline constexpr std::size_t kDecimalRoom = 20;

// Writes `v` in decimal at p (at most kDecimalRoom bytes, no NUL); returns the end. Inline: the
// chart writer calls it for every coordinate.
inline char* WriteUnsignedDecimal(char* p, uint64_t v) {
  char tmp[kDecimalRoom];
  char* const e = tmp + sizeof tmp;
  char* q = e;
  while (v >= 100) {
    const std::size_t pair = static_cast<std::size_t>(v % 100) * 2;
    v /= 100;
    q -= 2;
    q[0] = internal::kDigitPairs[pair];
    q[1] = internal::kDigitPairs[pair + 1];
  }
  if (v >= 10) {
    q -= 2;
    q[0] = internal::kDigitPairs[v * 2];
    q[1] = internal::kDigitPairs[v * 2 + 1];
  } else {
    *--q = static_cast<char>('0' + v);
  }
  const std::size_t n = static_cast<std::size_t>(e - q);
  std::memcpy(p, q, n);
  return p + n;
}
// Writes `v` in decimal at p, with a leading '-' when negative (INT64_MIN included); returns
// the end.
inline char* WriteDecimal(char* p, int64_t v) {
  if (v >= 0) return WriteUnsignedDecimal(p, static_cast<uint64_t>(v));
  *p++ = '-';
  // Negate in unsigned arithmetic: -INT64_MIN does not fit an int64_t.
  return WriteUnsignedDecimal(p, ~static_cast<uint64_t>(v) + 1);
}

// Appends `v` in decimal to `out` (a distinct name, so that an int argument is never ambiguous).
void AppendUnsignedDecimal(std::string& out, uint64_t v);
// Appends `v` in decimal to `out`, with a leading '-' when negative (INT64_MIN included).
void AppendDecimal(std::string& out, int64_t v);
// `v` in decimal.
std::string Decimal(int64_t v);

// The value of s when it is decimal digits only (no sign, no space, not empty) that fit an
// int64_t; -1 otherwise. Leading zeros are allowed ("007" is 7), as in HTTP's numbers.
int64_t ParseCount(std::string_view s);

}  // namespace vorn::text
