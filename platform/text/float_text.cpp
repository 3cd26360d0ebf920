#include "platform/text/float_text.hpp"

#include <locale.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#if defined(VORN_TEXT_FLOAT_CHARCONV)
#include <charconv>
#endif

namespace vorn::text {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The grammar ParseFloat takes, checked before either reader sees the text: strtod and
// from_chars would also take "inf", "nan" and hex, and strtod leading space and '+'.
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

// The C locale for the calling thread while this lives: printf and strtod then write and read
// '.', whatever setlocale made the process locale. uselocale changes this thread only, so other
// threads are never affected. Where the C library cannot make a locale object (out of memory),
// newlocale gives null and uselocale(null) changes nothing. wasi-libc's numeric formatting is
// the C locale's in every locale (its locales choose only the character encoding), so there the
// scope is empty, and the client carries no locale objects.
class cLocaleScope {
 public:
#if defined(__wasi__)
  cLocaleScope() {}
  ~cLocaleScope() {}
#else
  cLocaleScope() : previous_(uselocale(cLocale())) {}
  ~cLocaleScope() { uselocale(previous_); }
#endif
  cLocaleScope(const cLocaleScope&) = delete;
  cLocaleScope& operator=(const cLocaleScope&) = delete;

#if !defined(__wasi__)
 private:
  static locale_t cLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
  }
  locale_t previous_;
#endif
};

// Whether mantissa × 10^exp reads back as exactly a, in a's own type (strtof for a float:
// strtod and a cast to float could round twice). Called under a cLocaleScope.
template <class T>
bool readsBack(uint64_t mantissa, int exp, T a) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%llue%d", static_cast<unsigned long long>(mantissa), exp);
  if constexpr (sizeof(T) == sizeof(float)) {
    return std::strtof(buf, nullptr) == a;
  } else {
    return std::strtod(buf, nullptr) == a;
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
ShortestDecimal shortestByPrintf(T a) {
  cLocaleScope c;
  const double wide = a;
  char buf[40];
  uint64_t mantissa = 0;
  int exp = 0;  // of the last digit
  for (int prec = 0; prec < 17; ++prec) {
    std::snprintf(buf, sizeof buf, "%.*e", prec, wide);
    uint64_t m = 0;
    const char* q = buf;
    for (; *q != 'e'; ++q) {
      if (*q != '.') m = m * 10 + static_cast<uint64_t>(*q - '0');
    }
    const int e = std::atoi(q + 1) - prec;
    mantissa = m;
    exp = e;
    if (readsBack(m, e, a)) break;
    uint64_t pow = 1;
    for (int i = 0; i < prec; ++i) pow *= 10;
    uint64_t alt = 0;
    int altExp = e;
    if (std::strtod(buf, nullptr) < wide) {
      alt = m + 1;
    } else if (m == pow) {
      // 1.00…e(n) steps down to 9.99…e(n-1), keeping the number of digits.
      alt = pow * 10 - 1;
      altExp = e - 1;
    } else {
      alt = m - 1;
    }
    if (readsBack(alt, altExp, a)) {
      mantissa = alt;
      exp = altExp;
      break;
    }
  }
  return fromMantissa(mantissa, exp);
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

ShortestDecimal shortestCLocale(double positive) { return shortestByPrintf(positive); }
ShortestDecimal shortestCLocale(float positive) { return shortestByPrintf(positive); }

char* writeGeneralCLocale(char* p, double v, int precision) {
  cLocaleScope c;
  char buf[kFloatTextRoom + 8];
  const int n = std::snprintf(buf, sizeof buf, "%.*g", precision, v);
  if (n <= 0) return p;
  const std::size_t len = static_cast<std::size_t>(n) < kFloatTextRoom ? static_cast<std::size_t>(n) : kFloatTextRoom;
  std::memcpy(p, buf, len);
  return p + len;
}

bool parseFloatCLocale(std::string_view s, double& v) {
  if (!decimalText(s)) return false;
  // strtod wants a terminated string; numbers are short, so the copy nearly always stays on the
  // stack.
  char small[64];
  std::string large;
  const char* text = small;
  if (s.size() < sizeof small) {
    std::memcpy(small, s.data(), s.size());
    small[s.size()] = '\0';
  } else {
    large.assign(s);
    text = large.c_str();
  }
  cLocaleScope c;
  // Out of range, strtod gives an infinity or zero of the right sign (and sets ERANGE, which
  // says nothing more than that).
  const int saved = errno;
  v = std::strtod(text, nullptr);
  errno = saved;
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
  // Out of range, from_chars leaves the value as it was; strtod's infinity or zero is the
  // nearest the type has.
  if (r.ec == std::errc::result_out_of_range) return parseFloatCLocale(s, v);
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
ShortestDecimal Shortest(double positive) { return internal::shortestCLocale(positive); }
ShortestDecimal Shortest(float positive) { return internal::shortestCLocale(positive); }
char* WriteGeneral(char* p, double v, int precision) { return internal::writeGeneralCLocale(p, v, precision); }
bool ParseFloat(std::string_view s, double& v) { return internal::parseFloatCLocale(s, v); }
#endif

}  // namespace vorn::text
