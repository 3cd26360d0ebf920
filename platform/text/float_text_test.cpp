/*
 * Holds the float-to-text and text-to-float functions to one set of expected results, whichever
 * way they are made. Each implementation is a row of callables, and checkEveryForm runs the same
 * tables through all the rows. The first test does so in the locale the process has at that point,
 * the second after switching to one with a decimal comma, so a dependence on the locale shows up
 * as a failed row.
 */
#include "platform/text/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/text/testing/decimal_comma_locale.hpp"

namespace vorn::text {
namespace {

// One way of making the functions: the public ones, and each of the two internal forms.
struct implementation {
  const char* name;
  std::function<ShortestDecimal(double)> shortest;
  std::function<ShortestDecimal(float)> shortestFloat;
  std::function<char*(char*, double, int)> general;
  std::function<bool(std::string_view, double&)> parse;
};

std::vector<implementation> implementations() {
  // Shortest and shortestExact are overloaded for double and float, so a bare name would be
  // ambiguous here; the lambda's parameter type picks the overload.
  std::vector<implementation> all = {
      {"public", [](double v) { return Shortest(v); }, [](float v) { return Shortest(v); }, WriteGeneral,
       ParseFloat},
      {"exact", [](double v) { return internal::shortestExact(v); },
       [](float v) { return internal::shortestExact(v); }, internal::writeGeneralExact,
       internal::parseFloatExact},
  };
#if defined(VORN_TEXT_FLOAT_CHARCONV)
  // Where this form exists the public functions forward to it, and otherwise to the exact one.
  // Listing both internal forms keeps the exact one tested even where the public functions do not
  // use it.
  all.push_back({"charconv", [](double v) { return internal::shortestCharconv(v); },
                 [](float v) { return internal::shortestCharconv(v); }, internal::writeGeneralCharconv,
                 internal::parseFloatCharconv});
#endif
  return all;
}

void checkEveryForm() {
  struct shortestCase {
    double v;
    const char* digits;
    int exp10;
  };
  // Digits carry no point, and exp10 belongs to the first of them: 123456789 is 1.23456789e8,
  // hence 8. 0.30000000000000004 needs all 17 digits, since 0.3 reads back as a different double.
  const std::vector<shortestCase> shortest = {
      {3.25, "325", 0},
      {0.1, "1", -1},
      {1e-7, "1", -7},
      {1e23, "1", 23},
      {123456789, "123456789", 8},
      {0.30000000000000004, "30000000000000004", -1},
      {5e-324, "5", -324},
      {std::numeric_limits<double>::max(), "17976931348623157", 308},
      // Powers of two: the rounding interval is narrower below, so the shortest form is not
      // always the correctly rounded one of its length.
      {0x1p710, "5386379163185535", 213},
      {0x1p-140, "7174648137343064", -43},
  };
  struct floatCase {
    float v;
    const char* digits;
    int exp10;
  };
  // 2^-140 is subnormal as a float, so its neighbours are far apart and three digits identify it;
  // the same value as a double needs the sixteen in the table above.
  const std::vector<floatCase> shortestFloat = {
      {0.1f, "1", -1},
      {3.25f, "325", 0},
      {0x1p-140f, "717", -43},
      {std::numeric_limits<float>::max(), "34028235", 38},
  };
  struct generalCase {
    double v;
    int precision;
    const char* want;
  };
  // The notation turns on the exponent of the first digit: at precision 6, 123456 has exponent 5
  // and stays plain, while 1e7 has 7 and takes the exponent form. 0.000123456789 has -4, the
  // lowest exponent still written plainly.
  const std::vector<generalCase> general = {
      {3.25, 6, "3.25"},
      {-3.25, 6, "-3.25"},
      {1e7, 6, "1e+07"},
      {123456, 6, "123456"},
      {0.000123456789, 3, "0.000123"},
      {-0.0, 6, "-0"},
      {0.5, 15, "0.5"},
      {0.1, 17, "0.10000000000000001"},
      {12345678.9, 15, "12345678.9"},
      {INFINITY, 6, "inf"},
  };
  struct parseCase {
    const char* text;
    bool ok;
    double want;
  };
  // Magnitudes out of range succeed, with an infinity or zero as the result; only text outside the
  // grammar fails.
  const std::vector<parseCase> parse = {
      {"3.25", true, 3.25},
      {"-1e-7", true, -1e-7},
      {"1E+3", true, 1000},
      {".5", true, 0.5},
      {"2.", true, 2},
      {"0", true, 0},
      {"0.30000000000000004", true, 0.30000000000000004},
      {"4.9406564584124654e-324", true, 5e-324},
      {"1e400", true, INFINITY},
      {"-1e400", true, -INFINITY},
      {"1e-400", true, 0},
      {"3,25", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {".", false, 0},
      {"+1", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1e", false, 0},
      {"e5", false, 0},
      {"inf", false, 0},
      {"nan", false, 0},
      {"0x10", false, 0},
  };
  // At 204 characters this exceeds the 64-byte stack buffer of the exact reader, which then
  // collects the digits in a string. The last digit is 202 places after the point, so the value is
  // 25e-202.
  std::string longText = "0." + std::string(200, '0') + "25";
  for (const implementation& impl : implementations()) {
    for (const auto& c : shortest) {
      const ShortestDecimal d = impl.shortest(c.v);
      EXPECT_EQ(d.view(), c.digits) << impl.name << " " << c.digits;
      EXPECT_EQ(d.exp10, c.exp10) << impl.name << " " << c.digits;
    }
    for (const auto& c : shortestFloat) {
      const ShortestDecimal d = impl.shortestFloat(c.v);
      EXPECT_EQ(d.view(), c.digits) << impl.name << " float " << c.digits;
      EXPECT_EQ(d.exp10, c.exp10) << impl.name << " float " << c.digits;
    }
    for (const auto& c : general) {
      char buf[kFloatTextRoom];
      // The writers add no NUL, so the text is delimited by the returned end pointer.
      EXPECT_EQ(std::string(buf, impl.general(buf, c.v, c.precision)), c.want) << impl.name;
    }
    for (const auto& c : parse) {
      // A value no row expects, so that a refused text which still writes to v is noticed.
      double v = 42;
      EXPECT_EQ(impl.parse(c.text, v), c.ok) << impl.name << " \"" << c.text << "\"";
      if (c.ok) {
        EXPECT_EQ(v, c.want) << impl.name << " \"" << c.text << "\"";
        // 0 and -0 compare equal, so the sign needs its own check.
        EXPECT_EQ(std::signbit(v), std::signbit(c.want)) << impl.name << " \"" << c.text << "\"";
      } else {
        EXPECT_EQ(v, 42) << impl.name << " \"" << c.text << "\" leaves the target";
      }
    }
    double v = 0;
    ASSERT_TRUE(impl.parse(longText, v)) << impl.name;
    EXPECT_EQ(v, 25e-202) << impl.name;
  }
}

TEST(FloatText, WritesAndReadsTheSameInEveryForm) { checkEveryForm(); }

// printf and strtod follow the process locale: under a decimal comma they write "3,25" and
// stop reading "3.25" at the '.'. Nothing here does.
TEST(FloatText, IgnoresTheProcessLocale) {
  // Both checks of the locale are fatal: with a decimal point still in force, the rerun below
  // would pass without proving anything.
  ASSERT_EQ(testing::UseDecimalCommaLocale(), "");
  char buf[32];
  ASSERT_EQ(std::string(buf, static_cast<size_t>(std::snprintf(buf, sizeof buf, "%g", 3.25))), "3,25")
      << "the locale is in force";
  checkEveryForm();
}

}  // namespace
}  // namespace vorn::text
