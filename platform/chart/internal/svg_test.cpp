/*
 * Checks the exact text the SVG helpers write: numbers, tick labels, escaped strings and whole
 * elements. The first three tests walk tables of input and expected output and print the input on
 * a mismatch, so a failing row can be found. The two element tests gather several writes in one
 * string and compare it only once the last tag has ended, because until then part of a start tag
 * may still sit in its element's buffer.
 */
#include "platform/chart/internal/svg.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace vorn::chart;
using namespace vorn::chart::internal;

TEST(ChartSvg, Numbers) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double v;
    const char* num;
    const char* value;
  };
  // Columns are the input, the result of num and the result of valueLabel. -2.999 rounds to -3.00
  // and then drops its zeros, while -0.001 rounds to zero and must lose its sign as well.
  const Case cases[] = {
      {0, "0", "0"},
      {12.5, "12.5", "12.5"},
      {3.14159, "3.14", "3.14"},
      {-0.001, "0", "0"},
      {-2.999, "-3", "-3"},
      {1024, "1024", "1024"},
      {-7.1, "-7.1", "-7.1"},
      {0.05, "0.05", "0.05"},
      {1699999999999.0, "1699999999999", "1699999999999"},
      {1e20, "1e+20", "1e+20"},
      {std::nan(""), "0", "0"},
      {inf, "0", "0"},
      {-inf, "0", "0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(num(c.v), c.num) << c.v;
    EXPECT_EQ(valueLabel(c.v), c.value) << c.v;
  }
}

TEST(ChartSvg, TickLabels) {
  struct Case {
    double v, step;
    const char* want;
  };
  // The step sets the decimals: 0.2 needs one, so 0.6000000001 becomes 0.6, and 1e-7 needs seven.
  // With a step of 1e-13 the expected label changes to exponent form.
  const Case cases[] = {
      {20, 10, "20"},
      {0.6000000001, 0.2, "0.6"},
      {0.1 + 0.2, 0.1, "0.3"},
      {-0.5, 0.5, "-0.5"},
      {-1e-17, 0.1, "0"},
      {0.25, 0.05, "0.25"},
      {1800, 200, "1800"},
      {3e-7, 1e-7, "0.0000003"},
      {2e-13, 1e-13, "2e-13"},
      {std::nan(""), 1, "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(tickLabel(c.v, c.step), c.want) << c.v << " step " << c.step;
}

TEST(ChartSvg, Escaping) {
  struct Case {
    // A std::string, because one row contains a NUL byte; its explicit length of 5 keeps the x
    // that follows.
    std::string in;
    std::string want;
  };
  // Malformed input is replaced byte by byte, so the three surrogate bytes give three U+FFFD,
  // whereas U+FFFF, which is well-formed UTF-8, gives one.
  const Case cases[] = {
      {"plain", "plain"},
      {"&<>\"'", "&amp;&lt;&gt;&#34;&#39;"},
      {"Mon → Sun − ★", "Mon → Sun − ★"},  // well-formed UTF-8 passes through
      {"tab\tline\ncr\r", "tab\tline\ncr\r"},
      {std::string("nul\0x", 5), "nul\xEF\xBF\xBDx"},  // control characters XML cannot carry
      {"\x1b[31m", "\xEF\xBF\xBD[31m"},
      {"\xff\xfe", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // invalid bytes
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong "/"
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a UTF-16 surrogate
      {"\xE2\x82", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // truncated sequence
      {"\xEF\xBF\xBF", "\xEF\xBF\xBD"},                          // U+FFFF is no XML character
      {"\xF0\x9F\x93\x88", "\xF0\x9F\x93\x88"},                  // a four-byte emoji
  };
  for (const Case& c : cases) {
    std::string out;
    appendEscaped(out, c.in);
    EXPECT_EQ(out, c.want) << c.in;
  }
}

TEST(ChartSvg, Elements) {
  std::string out;
  Element(out, "g").attr("fill", "none").open();
  // An opacity of 128 out of 255 is about 0.502, written as 0.5 after rounding to two decimals.
  Element(out, "rect").attr("x", 1.5).paint("fill", Color{255, 0, 16, 128}).close();
  Element(out, "text").attr("title", "a\"b").text("x<y");
  end(out, "g");
  EXPECT_EQ(out, R"(<g fill="none"><rect x="1.5" fill="#ff0010" fill-opacity="0.5"/><text title="a&#34;b">x&lt;y</text></g>)");
}

// An element gathers its start tag in a fixed buffer: what does not fit must still come out
// whole and in order (many attributes, a long name, a long value, long text).
TEST(ChartSvg, ElementsLongerThanTheirBuffer) {
  // Starting with text already present shows that the element appends and leaves earlier output
  // alone.
  std::string out = "<g>";
  Element e(out, "text");
  std::string want = "<g><text";
  // Each attribute takes 12 bytes, as in x="1234.56" with its leading space, so forty make 480 and
  // overflow the 256-byte buffer.
  for (int i = 0; i < 40; i++) {
    e.attr("x", 1234.56 + i);
    want += " x=\"" + num(1234.56 + i) + "\"";
  }
  // Longer than the whole buffer, so flushing first cannot make this name fit.
  const std::string longName(300, 'n');
  const std::string longValue(700, 'v');
  e.attr(longName, 0.5).attr("d", longValue).attr("t", longValue + "&").attrVerbatim("p", "M0 0L" + longValue);
  want += " " + longName + "=\"0.5\" d=\"" + longValue + "\" t=\"" + longValue + "&amp;\" p=\"M0 0L" + longValue + "\"";
  const std::string content(1000, 'c');
  e.text(content + "<");
  want += ">" + content + "&lt;</text>";
  EXPECT_EQ(out, want);
}

}  // namespace
