#include "platform/text/float_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/text/internal/exact_decimal.hpp"
#if defined(VORN_TEXT_FLOAT_CHARCONV)
#include <charconv>
#endif

namespace vorn::text {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar ParseFloat takes, checked before either reader sees the text: from_chars would
// also take "inf", "nan" and hex.
bool decimalText(std::string_view s) {
  std::size_t i = 0;
  const std::size_t n = s.size();
  if (i < n && s[i] == '-') ++i;
  std::size_t digits = 0;
  for (; i < n && isDigit(s[i]); ++i) ++digits;
  if (i < n && s[i] == '.') {
    for (++i; i < n && isDigit(s[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < n && isDigit(s[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  return i == n;
}

// Whether mantissa × 10^exp reads back as exactly a, in a's own type (a float is read as a
// float: reading a double and narrowing it could round twice).
template <class T>
bool readsBack(uint64_t mantissa, int exp, T a) {
  char tmp[20];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + mantissa % 10);
    mantissa /= 10;
  } while (mantissa != 0);
  char digits[20];
  for (int i = 0; i < n; ++i) digits[i] = tmp[n - 1 - i];
  const std::string_view text(digits, static_cast<std::size_t>(n));
  if constexpr (sizeof(T) == sizeof(float)) {
    return internal::nearestFloat(text, exp) == a;
  } else {
    return internal::nearestDouble(text, exp) == a;
  }
}

ShortestDecimal fromMantissa(uint64_t mantissa, int exp) {
  while (mantissa % 10 == 0) {
    mantissa /= 10;
    ++exp;
  }
  ShortestDecimal d;
  char tmp[24];
  int n = 0;
  do {
    tmp[n++] = static_cast<char>('0' + mantissa % 10);
    mantissa /= 10;
  } while (mantissa != 0);
  for (int i = 0; i < n; ++i) d.digits[i] = tmp[n - 1 - i];
  d.count = n;
  d.exp10 = exp + n - 1;
  return d;
}

// At each length the correctly rounded digits are tried first; when they miss, the neighbour on
// the other side of a may still lie inside a's rounding interval, which is lopsided at powers of
// two (the gap below is half the gap above), so the shortest form can be one digit shorter than
// the correctly rounded one.
template <class T>
ShortestDecimal shortestByRounding(T a) {
  internal::ExactDecimal x;
  internal::exactDecimal(static_cast<double>(a), x);
  uint64_t mantissa = 0;
  int exp = 0;  // of the last digit
  uint64_t pow = 1;
  for (int digits = 1; digits <= 17; ++digits, pow *= 10) {
    const internal::RoundedDecimal r = internal::roundDecimal(x, digits);
    const int e = r.exp10 - (digits - 1);
    mantissa = r.mantissa;
    exp = e;
    if (r.side == 0 || readsBack(r.mantissa, e, a)) break;
    uint64_t alt = 0;
    int altExp = e;
    if (r.side < 0) {
      alt = r.mantissa + 1;
    } else if (r.mantissa == pow) {
      // 1.00…e(n) steps down to 9.99…e(n-1), keeping the number of digits.
      alt = pow * 10 - 1;
      altExp = e - 1;
    } else {
      alt = r.mantissa - 1;
    }
    if (readsBack(alt, altExp, a)) {
      mantissa = alt;
      exp = altExp;
      break;
    }
  }
  return fromMantissa(mantissa, exp);
}

char* copyText(char* p, std::string_view s) {
  std::memcpy(p, s.data(), s.size());
  return p + s.size();
}

#if defined(VORN_TEXT_FLOAT_CHARCONV)
// to_chars gives the shortest form in scientific notation ("3.25e+00"); its digits are taken
// apart into a ShortestDecimal.
template <class T>
ShortestDecimal shortestByCharconv(T a) {
  char buf[40];
  const char* end = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific).ptr;
  uint64_t mantissa = 0;
  int digitsAfterPoint = 0;
  bool afterPoint = false;
  const char* q = buf;
  for (; q != end && *q != 'e'; ++q) {
    if (*q == '.') {
      afterPoint = true;
      continue;
    }
    mantissa = mantissa * 10 + static_cast<uint64_t>(*q - '0');
    if (afterPoint) ++digitsAfterPoint;
  }
  int exp = 0;
  std::from_chars(q + 1 + (q[1] == '+' ? 1 : 0), end, exp);
  return fromMantissa(mantissa, exp - digitsAfterPoint);
}
#endif

}  // namespace

namespace internal {

ShortestDecimal shortestExact(double positive) { return shortestByRounding(positive); }
ShortestDecimal shortestExact(float positive) { return shortestByRounding(positive); }

// printf's "%.*g": the digits rounded to `precision`, then plain notation when the exponent X of
// the first digit has precision > X >= -4, exponent notation otherwise; trailing zeros go, and
// the point with them.
char* writeGeneralExact(char* p, double v, int precision) {
  if (std::signbit(v)) *p++ = '-';
  if (std::isnan(v)) return copyText(p, "nan");
  if (std::isinf(v)) return copyText(p, "inf");
  if (v == 0) return copyText(p, "0");
  if (precision < 1) precision = 1;
  if (precision > 17) precision = 17;
  internal::ExactDecimal x;
  internal::exactDecimal(std::fabs(v), x);
  const internal::RoundedDecimal r = internal::roundDecimal(x, precision);
  char digits[17];
  uint64_t m = r.mantissa;
  for (int i = precision - 1; i >= 0; --i) {
    digits[i] = static_cast<char>('0' + m % 10);
    m /= 10;
  }
  int used = precision;
  while (used > 1 && digits[used - 1] == '0') --used;
  const int exp = r.exp10;
  if (exp < -4 || exp >= precision) {
    *p++ = digits[0];
    if (used > 1) {
      *p++ = '.';
      p = copyText(p, std::string_view(digits + 1, static_cast<std::size_t>(used - 1)));
    }
    *p++ = 'e';
    *p++ = exp < 0 ? '-' : '+';
    const int a = exp < 0 ? -exp : exp;
    if (a >= 100) *p++ = static_cast<char>('0' + a / 100);
    *p++ = static_cast<char>('0' + a / 10 % 10);
    *p++ = static_cast<char>('0' + a % 10);
    return p;
  }
  if (exp < 0) {
    p = copyText(p, "0.");
    for (int i = 0; i < -exp - 1; ++i) *p++ = '0';
    return copyText(p, std::string_view(digits, static_cast<std::size_t>(used)));
  }
  p = copyText(p, std::string_view(digits, static_cast<std::size_t>(exp + 1)));
  if (used > exp + 1) {
    *p++ = '.';
    p = copyText(p, std::string_view(digits + exp + 1, static_cast<std::size_t>(used - exp - 1)));
  }
  return p;
}

bool parseFloatExact(std::string_view s, double& v) {
  if (!decimalText(s)) return false;
  // The digits on both sides of the point, one run; numbers are short, so the copy nearly
  // always stays on the stack.
  char small[64];
  std::string large;
  char* digits = small;
  if (s.size() > sizeof small) {
    large.resize(s.size());
    digits = large.data();
  }
  std::size_t n = 0;
  std::size_t i = 0;
  const bool negative = s[0] == '-';
  if (negative) ++i;
  long exp10 = 0;
  bool afterPoint = false;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') {
      afterPoint = true;
      continue;
    }
    digits[n++] = s[i];
    if (afterPoint) --exp10;
  }
  if (i < s.size()) {
    ++i;
    const bool down = s[i] == '-';
    if (s[i] == '+' || s[i] == '-') ++i;
    // Beyond a billion the answer is an infinity or zero whatever the digits are.
    long e = 0;
    for (; i < s.size(); ++i) {
      if (e < 1000000000) e = e * 10 + (s[i] - '0');
    }
    exp10 += down ? -e : e;
  }
  const double a = internal::nearestDouble(std::string_view(digits, n), exp10);
  v = negative ? -a : a;
  return true;
}

#if defined(VORN_TEXT_FLOAT_CHARCONV)
ShortestDecimal shortestCharconv(double positive) { return shortestByCharconv(positive); }
ShortestDecimal shortestCharconv(float positive) { return shortestByCharconv(positive); }

char* writeGeneralCharconv(char* p, double v, int precision) {
  return std::to_chars(p, p + kFloatTextRoom, v, std::chars_format::general, precision).ptr;
}

bool parseFloatCharconv(std::string_view s, double& v) {
  if (!decimalText(s)) return false;
  double x = 0;
  const auto r = std::from_chars(s.data(), s.data() + s.size(), x, std::chars_format::general);
  // Out of range, from_chars leaves the value as it was; the exact reader's infinity or zero is the
  // nearest the type has.
  if (r.ec == std::errc::result_out_of_range) return parseFloatExact(s, v);
  if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return false;
  v = x;
  return true;
}
#endif

}  // namespace internal

#if defined(VORN_TEXT_FLOAT_CHARCONV)
ShortestDecimal Shortest(double positive) { return internal::shortestCharconv(positive); }
ShortestDecimal Shortest(float positive) { return internal::shortestCharconv(positive); }
char* WriteGeneral(char* p, double v, int precision) { return internal::writeGeneralCharconv(p, v, precision); }
bool ParseFloat(std::string_view s, double& v) { return internal::parseFloatCharconv(s, v); }
#else
ShortestDecimal Shortest(double positive) { return internal::shortestExact(positive); }
ShortestDecimal Shortest(float positive) { return internal::shortestExact(positive); }
char* WriteGeneral(char* p, double v, int precision) { return internal::writeGeneralExact(p, v, precision); }
bool ParseFloat(std::string_view s, double& v) { return internal::parseFloatExact(s, v); }
#endif

}  // namespace vorn::text
