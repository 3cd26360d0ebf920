#include "platform/text/internal/exact_decimal.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "platform/text/float_text.hpp"

namespace vorn::text::internal {
namespace {

std::string exactText(double v) {
  ExactDecimal x;
  exactDecimal(v, x);
  return std::string(x.digits, static_cast<std::size_t>(x.count)) + "e" + std::to_string(x.exp10);
}

TEST(ExactDecimal, EveryDigitOfADouble) {
  EXPECT_EQ(exactText(3.25), "325e0");
  EXPECT_EQ(exactText(1), "1e0");
  EXPECT_EQ(exactText(1000), "1e3");
  EXPECT_EQ(exactText(0.1), "1000000000000000055511151231257827021181583404541015625e-1");
  EXPECT_EQ(exactText(0x1p64), "18446744073709551616e19");
  ExactDecimal tiny;
  exactDecimal(std::numeric_limits<double>::denorm_min(), tiny);
  EXPECT_EQ(tiny.count, 751);
  EXPECT_EQ(tiny.exp10, -324);
  EXPECT_EQ(std::string(tiny.digits, 12), "494065645841");
  ExactDecimal big;
  exactDecimal(std::numeric_limits<double>::max(), big);
  EXPECT_EQ(big.count, 309);
  EXPECT_EQ(big.exp10, 308);
}

TEST(ExactDecimal, RoundsHalfToEven) {
  struct Case {
    double v;
    int digits;
    uint64_t mantissa;
    int exp10;
    int side;
  };
  const Case cases[] = {
      {3.25, 2, 32, 0, -1},    // exactly half: to the even digit
      {3.75, 2, 38, 0, 1},     // exactly half: to the even digit, up
      {3.25, 3, 325, 0, 0},    // exact
      {3.25, 5, 32500, 0, 0},  // padded
      {9.96, 2, 10, 1, 1},     // carries into a new digit
      {0.1, 17, 10000000000000001, -1, 1},
      {0.1, 1, 1, -1, -1},  // 0.1000000000000000055…
  };
  for (const Case& c : cases) {
    ExactDecimal x;
    exactDecimal(c.v, x);
    const RoundedDecimal r = roundDecimal(x, c.digits);
    EXPECT_EQ(r.mantissa, c.mantissa) << c.v << " " << c.digits;
    EXPECT_EQ(r.exp10, c.exp10) << c.v << " " << c.digits;
    EXPECT_EQ(r.side, c.side) << c.v << " " << c.digits;
  }
}

TEST(ExactDecimal, NearestAtTheEdges) {
  struct Case {
    const char* digits;
    long exp10;
    double want;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const double maxd = std::numeric_limits<double>::max();
  const double tiny = std::numeric_limits<double>::denorm_min();
  const Case cases[] = {
      {"9007199254740993", 0, 9007199254740992.0},  // halfway: to the even neighbour
      {"9007199254740995", 0, 9007199254740996.0},
      {"90071992547409930000000000000000000001", -22, 9007199254740994.0},  // just above halfway
      {"24703282292062327", -340, 0},                                       // below half the smallest
      {"24703282292062328", -340, tiny},
      {"17976931348623157", 292, maxd},
      {"17976931348623159", 292, inf},
      {"22250738585072014", -324, 0x1p-1022},              // the smallest normal
      {"22250738585072011", -324, 0x1p-1022 - 0x1p-1074},  // the largest subnormal, nearer
      {"1", 400, inf},
      {"1", -400, 0},
      {"", 5, 0},
      {"000", 5, 0},
      {"00325", -2, 3.25},
      {"3250000", -6, 3.25},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(nearestDouble(c.digits, c.exp10), c.want) << c.digits << "e" << c.exp10;
  }
  EXPECT_EQ(nearestFloat("16777217", 0), 16777216.0f);  // halfway: to even
  EXPECT_EQ(nearestFloat("34028235", 31), std::numeric_limits<float>::max());
  EXPECT_EQ(nearestFloat("34028236", 31), std::numeric_limits<float>::infinity());  // past half a step
  EXPECT_EQ(nearestFloat("1401298464324817", -60), std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(nearestFloat("7", -46), 0.0f);
}

#if defined(VORN_TEXT_FLOAT_CHARCONV)
// The exact forms against the standard library's, over random bit patterns of every magnitude:
// the shortest digits, printf's general form at several precisions, and reading back the
// shortest text, 17 digits and the exact halfway point between each value and its neighbour
// (the hardest case for a reader: one digit more or less decides the rounding).
TEST(ExactDecimal, AgreesWithTheStandardLibrary) {
  std::mt19937_64 random(25);
  for (int i = 0; i < 3000; ++i) {
    uint64_t bits = random() & ~(uint64_t{1} << 63);
    if ((bits >> 52) == 0x7ff) continue;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (v == 0) continue;

    const ShortestDecimal mine = shortestExact(v);
    const ShortestDecimal theirs = shortestCharconv(v);
    ASSERT_EQ(mine.view(), theirs.view()) << bits;
    ASSERT_EQ(mine.exp10, theirs.exp10) << bits;
    for (int precision : {1, 3, 6, 15, 17}) {
      char a[kFloatTextRoom];
      char b[kFloatTextRoom];
      ASSERT_EQ(std::string(a, writeGeneralExact(a, v, precision)), std::string(b, writeGeneralCharconv(b, v, precision)))
          << bits << " precision " << precision;
    }

    char text[1200];
    std::to_chars_result r = std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, 16);
    double back = 0;
    ASSERT_TRUE(parseFloatExact(std::string_view(text, static_cast<size_t>(r.ptr - text)), back));
    ASSERT_EQ(back, v) << bits;

    // The halfway point between v and the next double up, exactly (a long double has the bits).
    const long double mid = (static_cast<long double>(v) + std::nextafter(v, std::numeric_limits<double>::infinity())) / 2;
    if (std::isinf(mid)) continue;
    // Written by printf in the C locale (another test of the binary sets a decimal comma).
    const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const locale_t was = uselocale(c);
    const int n = std::snprintf(text, sizeof text, "%.780Le", mid);
    uselocale(was);
    freelocale(c);
    ASSERT_GT(n, 0);
    double want = 0;
    std::from_chars(text, text + n, want);
    ASSERT_TRUE(parseFloatExact(std::string_view(text, static_cast<size_t>(n)), back));
    ASSERT_EQ(back, want) << text;
  }
  for (int i = 0; i < 3000; ++i) {
    uint32_t bits = static_cast<uint32_t>(random()) & 0x7fffffffu;
    if ((bits >> 23) == 0xff || bits == 0) continue;
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    const ShortestDecimal mine = shortestExact(v);
    const ShortestDecimal theirs = shortestCharconv(v);
    ASSERT_EQ(mine.view(), theirs.view()) << bits;
    ASSERT_EQ(mine.exp10, theirs.exp10) << bits;
    // A float's halfway point is a double, so its exact digits are at hand.
    const double mid = (static_cast<double>(v) + std::nextafter(v, std::numeric_limits<float>::infinity())) / 2;
    if (std::isinf(mid) || mid > std::numeric_limits<float>::max()) continue;
    ExactDecimal x;
    exactDecimal(mid, x);
    const std::string digits(x.digits, static_cast<size_t>(x.count));
    const std::string text = digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(x.exp10);
    float want = 0;
    std::from_chars(text.data(), text.data() + text.size(), want);
    ASSERT_EQ(nearestFloat(digits, x.exp10 - (x.count - 1)), want) << text;
  }
}
#endif

}  // namespace
}  // namespace vorn::text::internal
