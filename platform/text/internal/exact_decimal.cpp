#include "platform/text/internal/exact_decimal.hpp"

#include <cstring>

namespace vorn::text::internal {
namespace {

// A non-negative integer in 32-bit words, lowest first. The widest number below is the
// dividend of nearestBits for a long decimal far below one: 801 digits over 10^1131, about
// 3,820 bits, so 132 words leave room for the shifts.
constexpr int kWords = 132;
struct big {
  uint32_t w[kWords];
  int n = 0;  // words in use; the top one is not zero
};

void trim(big& x) {
  while (x.n > 0 && x.w[x.n - 1] == 0) --x.n;
}

void setU64(big& x, uint64_t v) {
  x.n = 0;
  while (v != 0) {
    x.w[x.n++] = static_cast<uint32_t>(v);
    v >>= 32;
  }
}

// x = x * m + a.
void mulAdd(big& x, uint32_t m, uint32_t a) {
  uint64_t carry = a;
  for (int i = 0; i < x.n; ++i) {
    const uint64_t t = static_cast<uint64_t>(x.w[i]) * m + carry;
    x.w[i] = static_cast<uint32_t>(t);
    carry = t >> 32;
  }
  if (carry != 0) x.w[x.n++] = static_cast<uint32_t>(carry);
}

// x = x / d; returns the remainder.
uint32_t divSmall(big& x, uint32_t d) {
  uint64_t r = 0;
  for (int i = x.n - 1; i >= 0; --i) {
    const uint64_t cur = (r << 32) | x.w[i];
    x.w[i] = static_cast<uint32_t>(cur / d);
    r = cur % d;
  }
  trim(x);
  return static_cast<uint32_t>(r);
}

int bitLength(const big& x) {
  if (x.n == 0) return 0;
  return 32 * (x.n - 1) + (32 - __builtin_clz(x.w[x.n - 1]));
}

void shiftLeft(big& x, int s) {
  if (x.n == 0 || s == 0) return;
  const int words = s / 32;
  const int bits = s % 32;
  const int n = x.n + words + 1;
  // From the top down, so each source word is read before it is overwritten.
  for (int i = n - 1; i >= 0; --i) {
    const int src = i - words;
    const uint32_t hi = src >= 0 && src < x.n ? x.w[src] : 0;
    const uint32_t lo = src >= 1 && src - 1 < x.n ? x.w[src - 1] : 0;
    x.w[i] = bits == 0 ? hi : (hi << bits) | (lo >> (32 - bits));
  }
  x.n = n;
  trim(x);
}

void shiftRightOne(big& x) {
  for (int i = 0; i < x.n; ++i) x.w[i] = (x.w[i] >> 1) | (i + 1 < x.n ? x.w[i + 1] << 31 : 0);
  trim(x);
}

// Whether any of the lowest `count` bits of x is set.
bool lowBitsSet(const big& x, int count) {
  for (int i = 0; i < x.n && count > 0; ++i, count -= 32) {
    const uint32_t mask = count >= 32 ? ~0u : (1u << count) - 1;
    if ((x.w[i] & mask) != 0) return true;
  }
  return false;
}

// Bits [from, from + 64) of x.
uint64_t bitsAt(const big& x, int from) {
  uint64_t v = 0;
  for (int b = 63; b >= 0; --b) {
    const int at = from + b;
    const int word = at / 32;
    v = (v << 1) | (word < x.n ? (x.w[word] >> (at % 32)) & 1 : 0);
  }
  return v;
}

int compare(const big& a, const big& b) {
  if (a.n != b.n) return a.n < b.n ? -1 : 1;
  for (int i = a.n - 1; i >= 0; --i) {
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  }
  return 0;
}

// a = a - b, for a >= b.
void subtract(big& a, const big& b) {
  uint64_t borrow = 0;
  for (int i = 0; i < a.n; ++i) {
    const uint64_t t = static_cast<uint64_t>(a.w[i]) - (i < b.n ? b.w[i] : 0) - borrow;
    a.w[i] = static_cast<uint32_t>(t);
    borrow = (t >> 32) & 1;
  }
  trim(a);
}

// x = x * 10^k (or 5^k), in steps that fit a word.
void mulPow(big& x, uint32_t base, int k) {
  const int step = base == 10 ? 9 : 13;
  const uint32_t full = base == 10 ? 1000000000u : 1220703125u;
  for (; k >= step; k -= step) mulAdd(x, full, 0);
  uint32_t rest = 1;
  for (; k > 0; --k) rest *= base;
  if (rest != 1) mulAdd(x, rest, 0);
}

// The nearest binary number of `precision` significant bits to digits × 10^exp10, whose lowest
// bit may not be below 2^minExp (the smallest subnormal) and whose value stays below 2^maxExp,
// as the type's bit pattern (sign clear). `infinity` is the pattern beyond the range.
uint64_t nearestBits(std::string_view digits, long exp10, int precision, int minExp, int maxExp, long maxDecimal,
                     long minDecimal, uint64_t infinity) {
  std::size_t from = 0;
  while (from < digits.size() && digits[from] == '0') ++from;
  std::size_t to = digits.size();
  while (to > from && digits[to - 1] == '0') {
    --to;
    ++exp10;
  }
  if (from == to) return 0;
  // Beyond 800 digits only whether anything follows counts for the rounding (800 is more than
  // any halfway point between two doubles needs): the rest becomes one nonzero digit.
  constexpr std::size_t kMaxDigits = 800;
  char kept[kMaxDigits + 1];
  std::size_t n = to - from;
  if (n > kMaxDigits) {
    std::memcpy(kept, digits.data() + from, kMaxDigits);
    kept[kMaxDigits] = '1';
    exp10 += static_cast<long>(n - kMaxDigits - 1);
    n = kMaxDigits + 1;
  } else {
    std::memcpy(kept, digits.data() + from, n);
  }
  // The value lies in [10^(decimal - 1), 10^decimal).
  const long decimal = static_cast<long>(n) + exp10;
  if (decimal > maxDecimal) return infinity;
  if (decimal < minDecimal) return 0;

  big d;
  d.n = 0;
  for (std::size_t i = 0; i < n;) {
    uint32_t chunk = 0;
    uint32_t scale = 1;
    for (int j = 0; j < 9 && i < n; ++j, ++i) {
      chunk = chunk * 10 + static_cast<uint32_t>(kept[i] - '0');
      scale *= 10;
    }
    mulAdd(d, scale, chunk);
  }

  // q holds the value's top precision + 3 or + 4 bits: value = (q + f) * 2^-t with 0 <= f < 1,
  // and f > 0 exactly when `sticky`.
  uint64_t q = 0;
  bool sticky = false;
  int t = 0;
  if (exp10 >= 0) {
    mulPow(d, 10, static_cast<int>(exp10));
    t = precision + 3 - bitLength(d);
    if (t >= 0) {
      q = bitsAt(d, 0) << t;
    } else {
      q = bitsAt(d, -t);
      sticky = lowBitsSet(d, -t);
    }
  } else {
    big b;
    setU64(b, 1);
    mulPow(b, 10, static_cast<int>(-exp10));
    t = precision + 3 - (bitLength(d) - bitLength(b));
    if (t >= 0) {
      shiftLeft(d, t);
    } else {
      shiftLeft(b, -t);
    }
    // Long division, one quotient bit a step: the quotient has precision + 3 or + 4 bits.
    int shift = bitLength(d) - bitLength(b);
    if (shift > 0) shiftLeft(b, shift);
    for (; shift >= 0; --shift) {
      q <<= 1;
      if (compare(d, b) >= 0) {
        subtract(d, b);
        q |= 1;
      }
      shiftRightOne(b);
    }
    sticky = d.n != 0;
  }

  const int length = 64 - __builtin_clzll(q);
  int exp = length - 1 - t - (precision - 1);  // of the result's lowest bit
  if (exp < minExp) exp = minExp;
  const int drop = exp + t;  // bits of q below the result's lowest bit, at least 3
  uint64_t mant = drop < 64 ? q >> drop : 0;
  const bool guard = drop - 1 < 64 && ((q >> (drop - 1)) & 1) != 0;
  const bool rest = sticky || (drop - 1 >= 64 ? q != 0 : (q & ((uint64_t{1} << (drop - 1)) - 1)) != 0);
  if (guard && (rest || (mant & 1) != 0)) ++mant;
  if ((mant >> precision) != 0) {
    mant >>= 1;
    ++exp;
  }
  if (mant == 0) return 0;
  if (exp + (64 - __builtin_clzll(mant)) > maxExp) return infinity;
  const uint64_t top = uint64_t{1} << (precision - 1);
  if (mant < top) return mant;  // subnormal: the lowest bit is 2^minExp
  return (static_cast<uint64_t>(exp - minExp + 1) << (precision - 1)) | (mant - top);
}

}  // namespace

void exactDecimal(double positive, ExactDecimal& out) {
  uint64_t bits = 0;
  std::memcpy(&bits, &positive, sizeof bits);
  const int biased = static_cast<int>((bits >> 52) & 0x7ff);
  uint64_t m = bits & ((uint64_t{1} << 52) - 1);
  int e = -1074;
  if (biased != 0) {
    m |= uint64_t{1} << 52;
    e = biased - 1075;
  }
  while ((m & 1) == 0) {
    m >>= 1;
    ++e;
  }
  // value = m * 2^e: an integer when e >= 0, else m * 5^-e tenths to the power -e.
  big x;
  setU64(x, m);
  int scale = 0;
  if (e >= 0) {
    shiftLeft(x, e);
  } else {
    mulPow(x, 5, -e);
    scale = e;
  }
  // Nine digits at a time, lowest first.
  uint32_t chunks[90];
  int count = 0;
  while (x.n != 0) chunks[count++] = divSmall(x, 1000000000u);
  int n = 0;
  char top[10];
  int topLength = 0;
  for (uint32_t v = chunks[count - 1]; v != 0; v /= 10) top[topLength++] = static_cast<char>('0' + v % 10);
  while (topLength > 0) out.digits[n++] = top[--topLength];
  for (int i = count - 2; i >= 0; --i) {
    uint32_t v = chunks[i];
    for (int j = 8; j >= 0; --j) {
      out.digits[n + j] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    n += 9;
  }
  out.exp10 = n - 1 + scale;
  while (n > 1 && out.digits[n - 1] == '0') --n;
  out.count = n;
}

RoundedDecimal roundDecimal(const ExactDecimal& x, int significant) {
  RoundedDecimal r;
  uint64_t m = 0;
  uint64_t limit = 1;
  for (int i = 0; i < significant; ++i) {
    m = m * 10 + static_cast<uint64_t>(i < x.count ? x.digits[i] - '0' : 0);
    limit *= 10;
  }
  r.exp10 = x.exp10;
  if (x.count > significant) {
    // The digits end in a nonzero one, so something below the kept digits is always left.
    const int next = x.digits[significant] - '0';
    const bool more = x.count > significant + 1;
    if (next > 5 || (next == 5 && (more || (m & 1) != 0))) {
      ++m;
      r.side = 1;
      if (m == limit) {
        m /= 10;
        ++r.exp10;
      }
    } else {
      r.side = -1;
    }
  }
  r.mantissa = m;
  return r;
}

double nearestDouble(std::string_view digits, long exp10) {
  const uint64_t bits = nearestBits(digits, exp10, 53, -1074, 1024, 310, -330, uint64_t{0x7ff} << 52);
  double v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

float nearestFloat(std::string_view digits, long exp10) {
  const uint32_t bits = static_cast<uint32_t>(nearestBits(digits, exp10, 24, -149, 128, 40, -50, uint64_t{0xff} << 23));
  float v = 0;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

}  // namespace vorn::text::internal
