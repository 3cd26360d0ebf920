// The chart page: its two charts, the shuffle, and the settings each chart is drawn with.
#include <gtest/gtest.h>

#include <cstdint>
#include <regex>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/chart_page.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/server_counter.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "vdom/render_html.hpp"

namespace {

using namespace app;
using namespace app::testing::kitClass;
using app::testing::at;
using app::testing::click;
using app::testing::count;
using app::testing::heading;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;

// The bar chart's value labels in order: the numbers drawn above the bars.
std::vector<std::string> barValues(const std::string& svg) {
  // A value label is recognised by its anchor, its fill colour and a text made up only of digits,
  // so the title and the weekday names do not match. A negative or fractional number would be
  // skipped, not reported, which is why callers check the length or the whole list.
  std::vector<std::string> out;
  const std::regex value("text-anchor=\"middle\" fill=\"#111827\">([0-9]+)</text>");
  // The default-constructed iterator `e` is the end marker; group 1 of each match is the bare
  // number without its markup.
  for (std::sregex_iterator it(svg.begin(), svg.end(), value), e; it != e; ++it) out.push_back((*it)[1]);
  return out;
}

TEST(PellixChart, ServerMarkupHoldsBothCharts) {
  const std::string html = render("/chart").first;
  EXPECT_EQ(count(html, "<svg xmlns=\"http://www.w3.org/2000/svg\""), 2);
  // Each search string runs on into `<svg `, so it matches only a box whose content starts
  // directly with a chart.
  const size_t bar = html.find("<div class=\"lg:col-span-7 rounded-default border border-neutral-200 bg-white p-3 shadow-xs overflow-auto\" tabindex=\"0\"><svg ");
  const size_t pie = html.find("<div class=\"lg:col-span-5 rounded-default border border-neutral-200 bg-white p-3 shadow-xs overflow-auto\" tabindex=\"0\"><svg ");
  ASSERT_NE(bar, std::string::npos);
  ASSERT_NE(pie, std::string::npos);
  // The order must hold before the cut below: `pie - bar` is unsigned and would wrap to a huge
  // length if the pie came first.
  ASSERT_LT(bar, pie);
  const std::string barSvg = html.substr(bar, pie - bar);
  // This piece runs to the end of the page, so the count of seven slices also means that no other
  // path of that form follows the pie.
  const std::string pieSvg = html.substr(pie);
  EXPECT_NE(barSvg.find("width=\"1024\" height=\"320\""), std::string::npos);
  EXPECT_NE(barSvg.find(">Weekly values (bar)</text>"), std::string::npos);
  EXPECT_NE(pieSvg.find("width=\"320\" height=\"320\""), std::string::npos);
  EXPECT_NE(pieSvg.find(">Share by day (pie)</text>"), std::string::npos);
  EXPECT_EQ(count(pieSvg, "<path d="), 7);
  EXPECT_EQ(barValues(barSvg), (std::vector<std::string>{"42", "17", "63", "28", "55", "9", "71"}));
  // Each search resumes where the previous day was found, so the bar labels must appear in week
  // order. Once a day is missing, `at` is npos and the later days fail too. The pie labels are
  // only checked for presence.
  size_t at = 0;
  for (const char* day : {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"}) {
    at = barSvg.find(std::string(">") + day + "</text>", at);
    EXPECT_NE(at, std::string::npos) << day;
    EXPECT_NE(pieSvg.find(std::string(">") + day + "</text>"), std::string::npos) << day;
  }
  EXPECT_NE(html.find(">Shuffle data</button>"), std::string::npos);
  EXPECT_NE(html.find("<h2 class=\"text-2xl font-semibold tracking-tight text-text-heading\">Charts — "), std::string::npos);
}

TEST(PellixChart, ShuffleRedrawsBothChartsFromTheSameValues) {
  // The page is constructed once and keeps its values between calls; every `page()` builds a new
  // tree from them.
  PageRender page = ChartPage(at("/chart"));
  for (int round = 0; round < 20; round++) {
    click(page(), "Shuffle data");
    // The tree that was clicked was built from the old values, so the page has to be drawn again
    // to see the new ones.
    const Node tree = page();
    // `rfind(..., 0) == 0` is a prefix test: it picks the nodes whose raw HTML starts with an SVG.
    // The first is taken as the bar chart and the second as the pie.
    auto boxes = app::testing::find(tree, [](const vorn::vdom::VNode& n) { return n.HTML.rfind("<svg", 0) == 0; });
    ASSERT_EQ(boxes.size(), 2u);
    const std::vector<std::string> values = barValues(boxes[0]->HTML);
    ASSERT_EQ(values.size(), 7u);
    // The values are not reachable from outside the page, so they are read back from the bar
    // labels. Drawing the pie from these numbers and getting identical text shows that both charts
    // used one list.
    std::vector<int64_t> numbers;
    for (const std::string& v : values) {
      numbers.push_back(std::stoll(v));
      EXPECT_GE(numbers.back(), 5);
      EXPECT_LE(numbers.back(), 99);
    }
    EXPECT_EQ(boxes[0]->HTML, barSVG(numbers));
    EXPECT_EQ(boxes[1]->HTML, pieSVG(numbers));
  }
}

TEST(PellixChart, RandomValuesCoverTheirRange) {
  // One slot for each number from 0 to 99, so a value is its own index. The range assertions leave
  // the test before a value outside 5 to 99 could index past the end.
  std::vector<int> seen(100, 0);
  // 2000 lists of seven give 14000 draws, about 147 for each of the 95 values, so a correct
  // generator practically cannot miss an end by chance.
  for (int i = 0; i < 2000; i++) {
    const std::vector<int64_t> v = randomValues();
    ASSERT_EQ(v.size(), 7u);
    for (int64_t x : v) {
      ASSERT_GE(x, 5);
      ASSERT_LE(x, 99);
      seen[static_cast<size_t>(x)]++;
    }
  }
  // 14000 draws over 95 values: missing either end would mean an off-by-one in the range.
  EXPECT_GT(seen[5], 0);
  EXPECT_GT(seen[99], 0);
}

// The three charts as the renderer draws them from the settings written out here, one by one:
// titles, font sizes, sizes, padding, bar width, axes, series style. Anything the pages leave
// unset stays at the renderer's default.
TEST(PellixChart, DrawnWithTheirSettings) {
  namespace chart = vorn::chart;
  // A failed render yields a text different from the error paragraph of `barSVG` and `pieSVG`, so
  // a failure on both sides cannot pass as a match.
  auto must = [](const vorn::Result<std::string>& r) { return r.ok() ? *r : "render failed: " + r.error().message(); };
  const std::vector<chart::Value> week = {{"Mon", 42}, {"Tue", 17}, {"Wed", 63}, {"Thu", 28}, {"Fri", 55}, {"Sat", 9}, {"Sun", 71}};
  // Width is left unset here, so the 1024 found in the page markup is the renderer's own default.
  chart::BarChart bar;
  bar.Title = "Weekly values (bar)";
  bar.TitleFontSize = 15;
  bar.Background = {48, 16, 16, 16};
  bar.Height = 320;
  bar.BarWidth = 48;
  bar.Bars = week;
  EXPECT_EQ(barSVG(fixedChartData()), must(chart::Render(bar)));

  chart::PieChart pie;
  pie.Title = "Share by day (pie)";
  pie.TitleFontSize = 15;
  // Only the top padding is set for the pie; the other sides keep the renderer's default, unlike
  // the bar chart, which gives all four.
  pie.Background.Top = 48;
  pie.Width = 320;
  pie.Height = 320;
  pie.Values = week;
  EXPECT_EQ(pieSVG(fixedChartData()), must(chart::Render(pie)));

  // Any start time serves, because the expected X values are offsets from the first click: t, t +
  // 250 and t + 900 become 0, 250 and 900.
  const int64_t t = 1700000000000;
  chart::XYChart xy;
  xy.Title = "Counter over time (computed on the server)";
  xy.TitleFontSize = 14;
  xy.Height = 260;
  xy.Background = {48, 20, 20, 40};
  xy.XAxis = {"ms since first click", chart::Range{0, 900}};
  // The clicks only reach from -2 to -1, yet the expected axis goes up to 0, so zero stays in view
  // when every count is negative.
  xy.YAxis = {"counter", chart::Range{-2, 0}};
  chart::Series s;
  s.X = {0, 250, 900};
  s.Y = {-1, -2, -1};
  s.Style.StrokeColor = chart::Color{0, 217, 101, 255};
  s.Style.StrokeWidth = 2;
  s.Style.DotColor = chart::Color{0, 217, 101, 255};
  s.Style.DotWidth = 4;
  xy.Series = {s};
  EXPECT_EQ(clickChartSVG({{t, -1}, {t + 250, -2}, {t + 900, -1}}), must(chart::Render(xy)));
}

TEST(PellixChart, RendererFailureBecomesTheErrorParagraph) {
  // A chart without data cannot be drawn, and neither can a pie whose values add up to zero, as no
  // slice has a share. Each case must end in the same paragraph, not in an empty string.
  EXPECT_EQ(renderSVG(vorn::chart::BarChart{}), "<p class=\"text-danger m-0\">chart error</p>");
  EXPECT_EQ(renderSVG(vorn::chart::PieChart{}), "<p class=\"text-danger m-0\">chart error</p>");
  EXPECT_EQ(pieSVG({0, 0, 0}), "<p class=\"text-danger m-0\">chart error</p>");
  EXPECT_EQ(barSVG({}), "<p class=\"text-danger m-0\">chart error</p>");
  // Labels start again at Mon past the seventh value.
  const std::string long9 = barSVG({1, 2, 3, 4, 5, 6, 7, 8, 9});
  // Nine values have indexes 0 to 8: index 7 wraps to 0 (Mon) and index 8 to 1 (Tue), while Wed is
  // reached only by index 2.
  EXPECT_EQ(count(long9, ">Mon</text>"), 2);
  EXPECT_EQ(count(long9, ">Tue</text>"), 2);
  EXPECT_EQ(count(long9, ">Wed</text>"), 1);
}

// The page's own frame around its two charts and the shuffle button, as the server writes it.
TEST(PellixChart, PageMarkup) {
  const std::string chart = RenderHTML(ChartPage(at("/chart"))());
  const std::string chartHead = "<div class=\"space-y-6\"><div>" + heading + "Charts — ";
  EXPECT_EQ(chart.rfind(chartHead, 0), 0u) << chart.substr(0, 300);
  // The heading's words after the dash are not compared; checking resumes at its closing tag.
  const size_t sub = chart.find("</h2>");
  ASSERT_NE(sub, std::string::npos);
  EXPECT_EQ(chart.substr(sub).rfind(
                "</h2><p class=\"mt-1 text-neutral-500\">Rendered to SVG on the server, hydrated on the client; Shuffle "
                "re-renders client-side.</p></div><button class=\"" +
                    btn + primary + "py-2 px-8\" type=\"button\">Shuffle "
                                    "data</button><div class=\"grid gap-4 lg:grid-cols-12\"><div class=\"lg:col-span-7 rounded-default border "
                                    "border-neutral-200 bg-white p-3 shadow-xs overflow-auto\" tabindex=\"0\">" +
                    barSVG(fixedChartData()) +
                    "</div><div class=\"lg:col-span-5 rounded-default border border-neutral-200 bg-white p-3 shadow-xs "
                    "overflow-auto\" tabindex=\"0\">" +
                    pieSVG(fixedChartData()) + "</div></div></div>",
                0),
            0u)
      << chart.substr(sub, 600);
}

}  // namespace
