/*
 * Renders bar, pie and XY charts to SVG strings and checks those strings: byte for byte for three
 * small charts, by searches and patterns for larger ones, and by error message for input that must
 * be refused. Sample builders return a fresh valid chart on each call, so a test can change one
 * field without touching the others. Successful renders pass through a helper that records a
 * failure and yields an empty string, and several tests then run the text through a small XML
 * checker. That checker has its own test, because the rest rely on its verdict. Tests share no
 * variables, but the locale test must render once before it switches the locale.
 */
#include "platform/chart/chart.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "platform/text/testing/decimal_comma_locale.hpp"

namespace {

using namespace vorn::chart;

// A strict little XML checker: one root element, every start tag closed in order, quoted
// attribute values, no raw "<" or "&" outside markup and entities, only XML characters.
// Returns "" when `s` is well-formed, else what is wrong.
std::string xmlProblem(const std::string& s) {
  // Names of the elements started but not yet ended, innermost last. An end tag must match the
  // last name, and an empty list means the position is outside the root.
  std::vector<std::string> open;
  size_t i = 0;
  bool sawRoot = false;
  // Looks at no more than 12 characters from the ampersand, semicolon included, so a longer
  // character reference counts as a raw ampersand. The named entities and short references such as
  // &#34; fit easily.
  auto entityAt = [&](size_t p) -> bool {
    static const std::regex entity("^&(amp|lt|gt|quot|apos|#[0-9]+|#x[0-9a-fA-F]+);");
    return std::regex_search(s.substr(p, 12), entity);
  };
  // Takes an unsigned char so that UTF-8 bytes from 0x80 up are not mistaken for negative, and so
  // control, characters. It does not check that those bytes form valid UTF-8.
  auto badChar = [&](unsigned char c) { return c < 0x20 && c != '\t' && c != '\n' && c != '\r'; };
  while (i < s.size()) {
    if (s[i] == '<') {
      // An empty stack after a root was seen means the root has ended, so a second root is refused
      // here. The root's own end tag passes, since its name is still on the stack.
      if (open.empty() && sawRoot) return "content after the root element";
      // For an end tag this is where the name stops. For a start tag it only proves that some ">"
      // follows; the real end is found by walking the attributes, so a ">" inside a quoted value
      // is accepted.
      const size_t close = s.find('>', i);
      if (close == std::string::npos) return "unterminated tag";
      if (s[i + 1] == '/') {
        const std::string name = s.substr(i + 2, close - i - 2);
        if (open.empty() || open.back() != name) return "unbalanced end tag </" + name + ">";
        open.pop_back();
        i = close + 1;
        continue;
      }
      size_t p = i + 1;
      while (p < s.size() && (std::isalnum(static_cast<unsigned char>(s[p])) || s[p] == '-')) p++;
      const std::string name = s.substr(i + 1, p - i - 1);
      if (name.empty()) return "tag without a name";
      // Set for a self-closing root too: it never enters the stack, yet it counts as the one root,
      // so anything after it is an error.
      if (open.empty()) sawRoot = true;
      std::vector<std::string> attrs;
      // Reads one name="value" pair per turn until ">" or "/>". Running off the end is caught
      // without a length test: the string's terminating null matches neither, and the search for
      // "=" then fails.
      for (;;) {
        while (s[p] == ' ') p++;
        if (s[p] == '>' || (s[p] == '/' && s[p + 1] == '>')) break;
        const size_t eq = s.find('=', p);
        if (eq == std::string::npos || s[eq + 1] != '"') return "attribute without a quoted value in <" + name + ">";
        const std::string attr = s.substr(p, eq - p);
        // XML forbids repeating an attribute within a tag, so names are compared with those
        // already read for this tag. The list starts afresh with each start tag.
        for (const auto& a : attrs) {
          if (a == attr) return "attribute " + attr + " twice in <" + name + ">";
        }
        attrs.push_back(attr);
        const size_t endq = s.find('"', eq + 2);
        if (endq == std::string::npos) return "unterminated attribute value";
        for (size_t k = eq + 2; k < endq; k++) {
          if (s[k] == '<') return "raw < in an attribute value";
          if (s[k] == '&' && !entityAt(k)) return "raw & in an attribute value";
          if (badChar(static_cast<unsigned char>(s[k]))) return "control character in an attribute value";
        }
        p = endq + 1;
      }
      // A self-closing element has no end tag to wait for, so it is stepped over and not pushed.
      if (s[p] == '/') {
        i = p + 2;
      } else {
        open.push_back(name);
        i = p + 1;
      }
      continue;
    }
    // Whitespace counts as text here, so even a newline after the closing root tag makes the
    // document fail.
    if (open.empty()) return "text outside the root element";
    if (s[i] == '&' && !entityAt(i)) return "raw & in text";
    if (s[i] == '>') return "raw > in text";
    if (badChar(static_cast<unsigned char>(s[i]))) return "control character in text";
    i++;
  }
  // Reached for an empty string as well, so a failed render that came back from must() as "" is
  // also reported as malformed.
  if (!sawRoot) return "no root element";
  if (!open.empty()) return "unclosed <" + open.back() + ">";
  return "";
}

// The good sample combines nesting, an entity and a self-closing tag. Each bad one breaks a single
// rule: end tag order, raw ampersand, unquoted value, second root, raw "<" in a value, repeated
// attribute, control character, and text without a root.
TEST(ChartXMLChecker, CatchesTheFaultsItIsThereFor) {
  EXPECT_EQ(xmlProblem(R"(<svg a="1"><g><text>x &amp; y</text></g><rect/></svg>)"), "");
  for (const char* bad : {"<svg><g></svg>", "<svg>a & b</svg>", "<svg a=1></svg>", "<svg></svg><svg></svg>",
                          "<svg a=\"<\"/>", "<svg a=\"1\" a=\"2\"/>", "<svg>\x01</svg>", "text"}) {
    EXPECT_NE(xmlProblem(bad), "") << bad;
  }
}

// Whole, distinct numbers, none equal to a tick label of the bar chart (0, 20, 40, 60, 80). Tests
// that look up a value by its text depend on this, so keep it true when changing them.
std::vector<Value> week() {
  return {{"Mon", 42}, {"Tue", 17}, {"Wed", 63}, {"Thu", 28}, {"Fri", 55}, {"Sat", 9}, {"Sun", 71}};
}

// The three charts of the example application, which are what the renderer mostly draws.
BarChart weekBars() {
  BarChart c;
  c.Title = "Weekly values (bar)";
  c.TitleFontSize = 15;
  c.Background.Top = 48, c.Background.Left = 16, c.Background.Right = 16, c.Background.Bottom = 16;
  c.Height = 320;
  c.BarWidth = 48;
  c.Bars = week();
  return c;
}

PieChart weekPie() {
  PieChart c;
  c.Title = "Share by day (pie)";
  c.TitleFontSize = 15;
  c.Background.Top = 48;
  c.Width = 320, c.Height = 320;
  c.Values = week();
  return c;
}

XYChart clicks() {
  XYChart c;
  c.Title = "Counter over time";
  c.TitleFontSize = 14;
  c.Height = 260;
  c.Background.Top = 48, c.Background.Left = 20, c.Background.Right = 20, c.Background.Bottom = 40;
  // Both ranges are given, so the renderer does not choose them. The points touch both ends of
  // each: x runs from 0 to 1500 and y from -1 to 2.
  c.XAxis = {"ms since first click", Range{0, 1500}};
  c.YAxis = {"counter", Range{-1, 2}};
  Series s;
  s.X = {0, 700, 1500};
  s.Y = {1, -1, 2};
  // In hex 217 is d9 and 101 is 65, so this colour appears as #00d965 in the output, which is the
  // text the tests search for.
  s.Style.StrokeColor = Color{0, 217, 101, 255};
  s.Style.StrokeWidth = 2;
  s.Style.DotColor = Color{0, 217, 101, 255};
  s.Style.DotWidth = 4;
  c.Series = {s};
  return c;
}

// Uses EXPECT because the ASSERT macros need a function returning void. After an error it returns
// "" instead of reading a missing value, so the calling test goes on and its own checks fail as
// well.
std::string must(const vorn::Result<std::string>& r) {
  EXPECT_TRUE(r.ok()) << r.error().message();
  return r.ok() ? *r : "";
}

// Resumes one character after each match, so overlapping matches would count separately. The
// patterns used here cannot overlap themselves.
int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
  return n;
}

// The coordinates can be worked out by hand. The widest tick label "-1" takes 2 * 12 * 0.58 =
// 13.92, plus the gap of 8 and the padding of 20, which puts the axis at x = 41.92. The title
// needs 16 * 1.5 + 8 = 32 at the top, more than the padding.
TEST(Chart, GoldenBar) {
  BarChart c;
  c.Title = "T";
  c.Width = 200, c.Height = 120;
  c.BarWidth = 20, c.BarSpacing = 30;
  // One bar on each side of zero. The plot spans y 50 to 76 for the range -1 to 1, so zero lies at
  // 63; the 1 is 13 high and rises from there, while the -0.5 is 6.5 high and hangs below.
  c.Bars = {{"a", 1}, {"b", -0.5}};
  EXPECT_EQ(must(Render(c)),
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120" viewBox="0 0 200 120" style="max-width:100%;min-width:183.33px;height:auto" role="img" font-family="system-ui, -apple-system, Segoe UI, Roboto, Helvetica, Arial, sans-serif"><title>T</title><rect width="200" height="120" fill="#ffffff"/><text x="100" y="21.6" text-anchor="middle" font-size="16" font-weight="600" fill="#111827">T</text><g font-size="12" fill="#4b5563"><line x1="41.92" y1="76" x2="180" y2="76" stroke="#e5e7eb"/><text x="33.92" y="76" text-anchor="end" dominant-baseline="middle">-1</text><line x1="41.92" y1="63" x2="180" y2="63" stroke="#e5e7eb"/><text x="33.92" y="63" text-anchor="end" dominant-baseline="middle">0</text><line x1="41.92" y1="50" x2="180" y2="50" stroke="#e5e7eb"/><text x="33.92" y="50" text-anchor="end" dominant-baseline="middle">1</text><line x1="41.92" y1="50" x2="41.92" y2="76" stroke="#9ca3af"/></g><g font-size="12" fill="#4b5563"><rect x="75.96" y="50" width="20" height="13" fill="#6366f1"/><text x="85.96" y="44" text-anchor="middle" fill="#111827">1</text><text x="85.96" y="93.6" text-anchor="middle">a</text><rect x="125.96" y="63" width="20" height="6.5" fill="#6366f1"/><text x="135.96" y="85.1" text-anchor="middle" fill="#111827">-0.5</text><text x="135.96" y="93.6" text-anchor="middle">b</text></g><line x1="41.92" y1="63" x2="180" y2="63" stroke="#9ca3af"/></svg>)");
}

// Shares of 3 and 1 give 270 and 90 degrees, clockwise from the top. Only the first arc exceeds
// half a turn, so only it has the large-arc flag set. Without a title there is neither a title
// element nor a heading.
TEST(Chart, GoldenPie) {
  PieChart c;
  c.Width = 120, c.Height = 100;
  c.Values = {{"x", 3}, {"y", 1}};
  EXPECT_EQ(must(Render(c)),
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="120" height="100" viewBox="0 0 120 100" style="max-width:100%;min-width:110px;height:auto" role="img" font-family="system-ui, -apple-system, Segoe UI, Roboto, Helvetica, Arial, sans-serif"><rect width="120" height="100" fill="#ffffff"/><g stroke="#ffffff" stroke-width="1.5" stroke-linejoin="round"><path d="M60 50L60 40A10 10 0 1 1 50 50Z" fill="#6366f1"/><path d="M60 50L50 50A10 10 0 0 1 60 40Z" fill="#0ea5e9"/></g><g font-size="12" fill="#4b5563"><text x="72.73" y="69.9" text-anchor="start">x</text><text x="47.27" y="38.5" text-anchor="end">y</text></g></svg>)");
}

// The widest y label "0.5" takes 20.88, so the axis is at 20 + 20.88 + 8 = 48.88. The named x axis
// takes 46 below the plot, which moves its bottom from 100 up to 54. The middle x tick, 5, falls
// at 108.44, halfway between 48.88 and 168.
TEST(Chart, GoldenXY) {
  XYChart c;
  c.Width = 200, c.Height = 120;
  c.XAxis = {"x", Range{0, 10}};
  c.YAxis = {"", Range{0, 1}};
  Series s;
  s.X = {0, 10};
  s.Y = {0, 1};
  s.Style.DotWidth = 2;
  c.Series = {s};
  EXPECT_EQ(must(Render(c)),
            R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="120" viewBox="0 0 200 120" style="max-width:100%;min-width:183.33px;height:auto" role="img" font-family="system-ui, -apple-system, Segoe UI, Roboto, Helvetica, Arial, sans-serif"><rect width="200" height="120" fill="#ffffff"/><g font-size="12" fill="#4b5563"><line x1="48.88" y1="54" x2="168" y2="54" stroke="#e5e7eb"/><text x="40.88" y="54" text-anchor="end" dominant-baseline="middle">0</text><line x1="48.88" y1="37" x2="168" y2="37" stroke="#e5e7eb"/><text x="40.88" y="37" text-anchor="end" dominant-baseline="middle">0.5</text><line x1="48.88" y1="20" x2="168" y2="20" stroke="#e5e7eb"/><text x="40.88" y="20" text-anchor="end" dominant-baseline="middle">1</text><line x1="48.88" y1="20" x2="48.88" y2="54" stroke="#9ca3af"/></g><g font-size="12" fill="#4b5563"><line x1="48.88" y1="20" x2="48.88" y2="54" stroke="#e5e7eb"/><text x="48.88" y="71.6" text-anchor="middle">0</text><line x1="108.44" y1="20" x2="108.44" y2="54" stroke="#e5e7eb"/><text x="108.44" y="71.6" text-anchor="middle">5</text><line x1="168" y1="20" x2="168" y2="54" stroke="#e5e7eb"/><text x="168" y="71.6" text-anchor="middle">10</text><line x1="48.88" y1="54" x2="168" y2="54" stroke="#9ca3af"/><text x="108.44" y="93.6" text-anchor="middle" font-size="12">x</text></g><polyline points="48.88,54 168,20" fill="none" stroke="#6366f1" stroke-width="2" stroke-linejoin="round" stroke-linecap="round"/><g fill="#6366f1"><circle cx="48.88" cy="54" r="2"/><circle cx="168" cy="20" r="2"/></g></svg>)");
}

TEST(Chart, WellFormedSizedAndLabelled) {
  const std::string bar = must(Render(weekBars()));
  const std::string pie = must(Render(weekPie()));
  const std::string xy = must(Render(clicks()));
  for (const std::string* svg : {&bar, &pie, &xy}) {
    EXPECT_EQ(xmlProblem(*svg), "") << *svg;
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(svg->rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" ", 0), 0u);
    // Finds a non-finite number that was printed as a coordinate. The letter guards on both sides
    // keep longer lowercase words that contain "nan" or "inf" from matching.
    EXPECT_FALSE(std::regex_search(*svg, std::regex("(^|[^a-z])(nan|inf)([^a-z]|$)"))) << *svg;
  }
  // Default width, the given height; the pie's own size.
  EXPECT_NE(bar.find(R"(width="1024" height="320" viewBox="0 0 1024 320")"), std::string::npos);
  EXPECT_NE(pie.find(R"(width="320" height="320" viewBox="0 0 320 320")"), std::string::npos);
  EXPECT_NE(xy.find(R"(width="1024" height="260")"), std::string::npos);
  EXPECT_NE(bar.find(">Weekly values (bar)</text>"), std::string::npos);
  EXPECT_NE(bar.find("font-size=\"15\" font-weight=\"600\""), std::string::npos);
  EXPECT_NE(pie.find(">Share by day (pie)</text>"), std::string::npos);
  // An image named by its title; it shrinks on a page only until its 12-px labels are 11 px.
  EXPECT_NE(bar.find(R"(role="img" font-family)"), std::string::npos);
  EXPECT_NE(bar.find("><title>Weekly values (bar)</title><rect "), std::string::npos);
  // 1024 * 11 / 12 = 938.67. The title at 15 is larger than the 12-px labels, so the labels decide
  // the limit.
  EXPECT_NE(bar.find("min-width:938.67px;"), std::string::npos);
  BarChart smallTitle = weekBars();
  smallTitle.TitleFontSize = 10;
  EXPECT_NE(must(Render(smallTitle)).find("min-width:1024px;"), std::string::npos)
      << "text already below the floor keeps the picture at its own size";
  BarChart untitled = weekBars();
  untitled.Title = "";
  EXPECT_EQ(must(Render(untitled)).find("<title>"), std::string::npos);

  // One bar and one slice per value, each with its label and, for bars, its value, in order.
  EXPECT_EQ(count(bar, "<rect x="), 7);
  EXPECT_EQ(count(pie, "<path d="), 7);
  // Moves forward through the text: each value is sought after the previous label, and each label
  // after its value. Bars drawn out of order, or a label written before its number, would
  // therefore fail.
  size_t at = 0;
  for (const Value& v : week()) {
    const std::string number = ">" + std::to_string(static_cast<int>(v.Number)) + "</text>";
    const size_t n = bar.find(number, at);
    ASSERT_NE(n, std::string::npos) << v.Label;
    at = bar.find(">" + v.Label + "</text>", n);
    ASSERT_NE(at, std::string::npos) << v.Label;
    // Searched from the start each time, so this shows that the label is present in the pie but
    // says nothing about order.
    EXPECT_NE(pie.find(">" + v.Label + "</text>"), std::string::npos) << v.Label;
  }

  // Axis names and the series' colour and widths.
  EXPECT_NE(xy.find(">ms since first click</text>"), std::string::npos);
  EXPECT_NE(xy.find(">counter</text>"), std::string::npos);
  EXPECT_NE(xy.find(R"(stroke="#00d965" stroke-width="2")"), std::string::npos);
  // One dot for each of the three points, with DotWidth used as the radius.
  EXPECT_EQ(count(xy, R"(r="4")"), 3);
  EXPECT_NE(xy.find(R"(<g fill="#00d965"><circle)"), std::string::npos);
}

// Numbers are written with '.' whatever the process locale; the rare general form (very large
// or very small values) goes through the C library's formatting where charconv is missing.
TEST(Chart, SameBytesUnderADecimalCommaLocale) {
  // Values this small, and those of the huge chart below, push the tick labels into exponent form,
  // which the sample charts alone would not reach.
  XYChart tiny = clicks();
  tiny.XAxis = {"s", Range{0, 3e-13}};
  tiny.Series[0].X = {0, 1e-13, 3e-13};
  XYChart huge = clicks();
  huge.YAxis = {"n", Range{0, 4.5e16}};
  huge.Series[0].Y = {1.25e16, 3e16, 4.5e16};
  auto all = [&] {
    return must(Render(weekBars())) + must(Render(weekPie())) + must(Render(clicks())) + must(Render(tiny)) +
           must(Render(huge));
  };
  // Must be rendered before the locale is switched, as it is the reference for the second pass.
  const std::string inC = all();
  EXPECT_NE(inC.find("e-13"), std::string::npos) << "the general form is exercised";
  ASSERT_EQ(vorn::text::testing::UseDecimalCommaLocale(), "");
  EXPECT_EQ(all(), inC);
}

TEST(Chart, TicksAreRoundNumbers) {
  const std::string bar = must(Render(weekBars()));
  const std::string xy = must(Render(clicks()));
  // Collects tick labels by matching the exact attribute list. Axis names carry a font-size and
  // bar values a fill after the anchor, so neither matches. Category labels under bars do match
  // "middle", which is why the bar chart is only asked for "end".
  auto labels = [](const std::string& svg, const std::string& anchor) {
    std::vector<std::string> out;
    const std::regex tick("<text x=\"[0-9.]+\" y=\"[0-9.]+\" text-anchor=\"" + anchor +
                          "\"( dominant-baseline=\"middle\")?>([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), tick), e; it != e; ++it) out.push_back((*it)[2]);
    return out;
  };
  // The largest value is 71, so the automatic range runs on to the next round step, 80.
  EXPECT_EQ(labels(bar, "end"), (std::vector<std::string>{"0", "20", "40", "60", "80"}));
  EXPECT_EQ(labels(xy, "end"), (std::vector<std::string>{"-1", "0", "1", "2"}));
  // The given range ends at 1500, which is not a multiple of the step 200. The last tick is 1400,
  // and the range is not stretched to 1600.
  EXPECT_EQ(labels(xy, "middle"), (std::vector<std::string>{"0", "200", "400", "600", "800", "1000", "1200", "1400"}));
}

TEST(Chart, EscapesEveryText) {
  const std::string nasty = "<i a=\"1\">T&J's\x01\xff";
  // Quotes come out as numeric references. The control character and the byte 0xFF, which is never
  // valid in UTF-8, each become U+FFFD, the three bytes EF BF BD.
  const std::string want = "&lt;i a=&#34;1&#34;&gt;T&amp;J&#39;s\xEF\xBF\xBD\xEF\xBF\xBD";
  BarChart bar = weekBars();
  bar.Title = nasty;
  bar.Bars[0].Label = nasty;
  bar.YAxis.Name = nasty;
  PieChart pie = weekPie();
  pie.Width = 1024;  // room for the whole label beside the pie
  pie.Title = nasty;
  pie.Values[3].Label = nasty;
  XYChart xy = clicks();
  xy.Title = nasty;
  xy.XAxis.Name = nasty;
  xy.YAxis.Name = nasty;
  const std::string svgs[] = {must(Render(bar)), must(Render(pie)), must(Render(xy))};
  // Bar: heading, one bar label, y axis name. Pie: heading and one slice label. XY: heading and
  // two axis names. The title element ends in a different tag and is counted separately below.
  const int wanted[] = {3, 2, 3};
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(xmlProblem(svgs[i]), "") << svgs[i];
    EXPECT_EQ(count(svgs[i], ">" + want + "</text>"), wanted[i]) << svgs[i];
    EXPECT_EQ(count(svgs[i], "<title>" + want + "</title>"), 1) << svgs[i];
    EXPECT_EQ(svgs[i].find("<i"), std::string::npos);
  }
}

TEST(Chart, PieSlicesHaveDistinctColours) {
  // 11 and 21 are the telling sizes: with a plain cycle of ten colours the last slice would get
  // index 0 again and sit right beside the first slice.
  for (size_t n : {2, 7, 10, 11, 21}) {
    PieChart c;
    for (size_t i = 0; i < n; i++) c.Values.push_back({"s" + std::to_string(i), 1});
    const std::string svg = must(Render(c));
    std::vector<std::string> fills;
    const std::regex fill("<path d=\"[^\"]*\" fill=\"(#[0-9a-f]{6})\"/>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), fill), e; it != e; ++it) fills.push_back((*it)[1]);
    // Stops the test on a mismatch, because the loop below indexes the list by slice number.
    ASSERT_EQ(fills.size(), n);
    for (size_t i = 0; i < n; i++) {
      // The remainder wraps the last slice round to the first, since the two touch in a full
      // circle.
      EXPECT_NE(fills[i], fills[(i + 1) % n]) << n << " slices, slice " << i << " and its neighbour";
    }
    if (n <= 10) {
      // Sorting brings equal colours together, and std::unique only notices equal neighbours. It
      // may reorder the list because the neighbour check is already done.
      std::sort(fills.begin(), fills.end());
      EXPECT_EQ(std::unique(fills.begin(), fills.end()), fills.end()) << n << " slices";
    }
  }
}

TEST(Chart, LongLabelsAreCutNotOverlapping) {
  // At 12 px this measures 200 * 12 * 0.58 = 1392, wider than the whole 1024-px picture, so it has
  // to be cut whatever the bar spacing.
  const std::string longLabel(200, 'W');
  BarChart bar = weekBars();
  bar.Bars[1].Label = longLabel;
  PieChart pie = weekPie();
  pie.Values[1].Label = "Wednesday–Thursday–Friday";
  for (const std::string& svg : {must(Render(bar)), must(Render(pie))}) {
    EXPECT_EQ(xmlProblem(svg), "");
    // The first alternative is for the bar chart, the second for the pie. Both need the ellipsis
    // directly before the closing tag, so an uncut label does not match.
    EXPECT_TRUE(std::regex_search(svg, std::regex(">W+…</text>|>Wed[^<]*…</text>"))) << svg;
  }
}

TEST(Chart, PieEdgeShapes) {
  PieChart one;
  // The first value is the whole sum, so its arc would start and end at the same point, and SVG
  // draws nothing for such an arc.
  one.Values = {{"all", 5}, {"none", 0}};
  const std::string svg = must(Render(one));
  EXPECT_EQ(xmlProblem(svg), "");
  EXPECT_EQ(count(svg, "<circle"), 1);  // a single full slice is a circle, not a degenerate arc
  EXPECT_EQ(count(svg, "<path"), 0);
  EXPECT_EQ(svg.find(">none<"), std::string::npos);  // an empty slice has no label
}

TEST(Chart, AutomaticRanges) {
  // A bar chart's automatic range holds zero; equal XY values still give a non-empty range.
  BarChart bars;
  bars.Bars = {{"a", 5}, {"b", 5}};
  EXPECT_NE(must(Render(bars)).find(">0</text>"), std::string::npos);
  XYChart flat;
  Series s;
  s.X = {3};
  s.Y = {7};
  // A single point leaves both axes with equal lowest and highest values. Plot divides by that
  // difference, so the range has to be widened before anything is placed; the ticks still include
  // 7 and 3 themselves.
  flat.Series = {s};
  const std::string svg = must(Render(flat));
  EXPECT_EQ(xmlProblem(svg), "");
  EXPECT_NE(svg.find(">7</text>"), std::string::npos);
  EXPECT_NE(svg.find(">3</text>"), std::string::npos);
}

TEST(Chart, Errors) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Finite, so it passes the finite checks, but big + big and big - (-big) overflow to infinity.
  // The cases using it reach the checks on a range's span and on the pie's sum.
  const double big = std::numeric_limits<double>::max();
  // The result is stored in the table, so each render has already run by the time the loop
  // compares messages.
  struct Case {
    const char* name;
    vorn::Result<std::string> got;
    const char* want;
  };
  // This helper and the two after it start from a valid sample and apply one change, so the error
  // can be put down to that change. The change takes the chart by reference; a copy would leave
  // the sample valid.
  auto bar = [](auto change) {
    BarChart c = weekBars();
    change(c);
    return Render(c);
  };
  auto pie = [](auto change) {
    PieChart c = weekPie();
    change(c);
    return Render(c);
  };
  auto xy = [](auto change) {
    XYChart c = clicks();
    change(c);
    return Render(c);
  };
  const Case cases[] = {
      {"bar without values", bar([](BarChart& c) { c.Bars.clear(); }), "chart: bar chart has no values"},
      {"bar NaN", bar([&](BarChart& c) { c.Bars[2].Number = nan; }), "chart: bar value is not finite"},
      {"bar infinity", bar([&](BarChart& c) { c.Bars[0].Number = -inf; }), "chart: bar value is not finite"},
      {"bar empty range", bar([](BarChart& c) { c.YAxis.Range = Range{5, 5}; }), "chart: y axis range is empty"},
      {"bar reversed range", bar([](BarChart& c) { c.YAxis.Range = Range{5, 1}; }), "chart: y axis range is empty"},
      {"bar NaN range", bar([&](BarChart& c) { c.YAxis.Range = Range{0, nan}; }), "chart: y axis range is not finite"},
      {"bar huge values", bar([&](BarChart& c) { c.Bars[0].Number = -big, c.Bars[1].Number = big; }),
       "chart: axis range is too wide"},
      {"bar negative width", bar([](BarChart& c) { c.BarWidth = -1; }), "chart: bar width is negative"},
      {"bar negative size", bar([](BarChart& c) { c.Width = -5; }), "chart: width and height must not be negative"},
      {"bar no room", bar([](BarChart& c) { c.Height = 60; }), "chart: no room to draw: the padding and title fill the picture"},
      {"bar NaN padding", bar([&](BarChart& c) { c.Background.Left = nan; }), "chart: padding is not finite"},
      {"pie without values", pie([](PieChart& c) { c.Values.clear(); }), "chart: pie chart has no values"},
      {"pie all zero", pie([](PieChart& c) {
         for (auto& v : c.Values) v.Number = 0;
       }),
       "chart: pie values do not sum above zero"},
      {"pie negative", pie([](PieChart& c) { c.Values[1].Number = -1; }), "chart: pie value is negative"},
      {"pie NaN", pie([&](PieChart& c) { c.Values[1].Number = nan; }), "chart: pie value is not finite"},
      {"pie overflowing sum", pie([&](PieChart& c) { c.Values[0].Number = big, c.Values[1].Number = big; }),
       "chart: pie values sum to more than can be drawn"},
      {"pie too small", pie([](PieChart& c) { c.Width = 60; }), "chart: no room to draw: the pie would be too small"},
      {"xy without series", xy([](XYChart& c) { c.Series.clear(); }), "chart: XY chart has no values"},
      {"xy empty series", xy([](XYChart& c) { c.Series[0].X.clear(), c.Series[0].Y.clear(); }), "chart: XY chart has no values"},
      {"xy lengths differ", xy([](XYChart& c) { c.Series[0].Y.pop_back(); }), "chart: series X and Y lists differ in length"},
      {"xy NaN", xy([&](XYChart& c) { c.Series[0].Y[1] = nan; }), "chart: series value is not finite"},
      {"xy infinite x", xy([&](XYChart& c) { c.Series[0].X[1] = inf; }), "chart: series value is not finite"},
      {"xy empty x range", xy([](XYChart& c) { c.XAxis.Range = Range{0, 0}; }), "chart: x axis range is empty"},
      {"xy infinite y range", xy([&](XYChart& c) { c.YAxis.Range = Range{-inf, 0}; }), "chart: y axis range is not finite"},
      {"xy too wide range", xy([&](XYChart& c) { c.XAxis.Range = Range{-big, big}; }), "chart: x axis range is too wide"},
  };
  for (const Case& c : cases) {
    // Must stop here on success, because the next line reads the error.
    ASSERT_FALSE(c.got.ok()) << c.name;
    EXPECT_EQ(c.got.error().message(), c.want) << c.name;
  }
}

// Builds each chart twice, so output that depended on a running counter, an address or other state
// left from an earlier render would differ.
TEST(Chart, SameChartSameText) {
  EXPECT_EQ(must(Render(weekBars())), must(Render(weekBars())));
  EXPECT_EQ(must(Render(weekPie())), must(Render(weekPie())));
  EXPECT_EQ(must(Render(clicks())), must(Render(clicks())));
}

}  // namespace
