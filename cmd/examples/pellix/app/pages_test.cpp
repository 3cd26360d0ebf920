// The pages: home and its counters, the chart page, the data page's card bodies, the kit page.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/chart_page.hpp"
#include "cmd/examples/pellix/app/data.hpp"
#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/pages.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/server_counter.hpp"
#include "cmd/examples/pellix/app/testtree.hpp"
#include "httputil/background.hpp"
#include "httputil/fetch.hpp"
#include "platform/gob/gob.hpp"
#include "webui/icons.hpp"

namespace {

using namespace app;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
  return n;
}

using testtree::at;

// Clicks the button labelled `label` (the n-th one when several have that label).
void click(const Node& root, const std::string& label, size_t n = 0) {
  auto buttons = testtree::withText(root, "button", label);
  ASSERT_GT(buttons.size(), n) << label;
  bool handled = false;
  testtree::fire(buttons[n], "click", "", &handled);
  ASSERT_TRUE(handled) << label;
}

// The kit's class parts the pages' components are made of: button base, outline part, badge base,
// and the colour entries the pages use.
const std::string btn =
    "inline-flex items-center justify-center gap-2 cursor-pointer text-sm font-normal rounded-default transition "
    "disabled:opacity-50 disabled:cursor-not-allowed focus-visible:outline-2 focus-visible:outline-current "
    "focus-visible:outline-offset-2 ";
const std::string outline =
    "bg-transparent shadow-[inset_0_0_0_1px_currentColor] hover:shadow-[inset_0_0_0_2px_currentColor] ";
const std::string badge = "inline-flex items-center gap-1 text-xs font-semibold py-0.5 px-2 rounded-default whitespace-nowrap ";
const std::string primary = "shadow-xs bg-primary text-white hover:bg-primary-hover ";
const std::string secondary = "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 ";
const std::string green = "shadow-xs bg-green-700 text-white hover:bg-green-800 ";
const std::string neutral = "shadow-xs bg-neutral-700 text-white hover:bg-neutral-800 ";
const std::string card = "<div class=\"ui-card bg-white shadow-sm rounded-default w-full p-5 flex-1\">";
const std::string heading = "<h2 class=\"text-2xl font-semibold tracking-tight text-text-heading\">";

TEST(PellixNumbers, Itoa) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"}, {-15, "-15"}, {1234, "1234"}, {7, "7"}, {-1, "-1"},
      {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
      {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
  };
  for (const auto& [n, want] : cases) EXPECT_EQ(itoa(n), want);
}

TEST(PellixNumbers, AddClampedHoldsAtTheLimits) {
  const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
  const int64_t cases[][3] = {{2, -1, 1}, {-1, 1, 0}, {max, 1, max}, {min, -1, min}, {max, -1, max - 1}, {min, max, -1}};
  for (const auto& c : cases) EXPECT_EQ(addClamped(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
}

TEST(PellixHome, ServerMarkupShowsBothCountersAtZero) {
  const std::string html = render("/").first;
  const std::string counter =
      "<div class=\"counter flex items-center gap-3 rounded-default border border-neutral-200 bg-white px-4 py-3 shadow-xs\">"
      "<span class=\"font-medium text-neutral-700\">LABEL: </span>"
      "<strong class=\"badge inline-flex min-w-8 items-center justify-center rounded-full bg-primary px-2.5 py-0.5 text-sm font-semibold text-white\">0</strong>"
      "<div class=\"ml-auto flex gap-1\"><button ";
  for (const char* label : {"Apples", "Bananas"}) {
    EXPECT_NE(html.find(std::regex_replace(counter, std::regex("LABEL"), label)), std::string::npos) << label;
  }
  EXPECT_EQ(count(html, ">−</button>"), 2);  // U+2212, not a hyphen
  EXPECT_EQ(count(html, ">+</button>"), 2);
  EXPECT_NE(html.find("<span>Combined total: </span><strong class=\"font-semibold\">0</strong>"), std::string::npos);
  for (const char* item : {">Primary</button>", ">Green</button>", ">Danger</button>", "Small</button>", ">active</span>",
                           ">pending</span>", "Dark mode", "Just a demo toggle", "webui kit"}) {
    EXPECT_NE(html.find(item), std::string::npos) << item;
  }
}

TEST(PellixHome, CountersAreIndependentAndTheTotalFollows) {
  PageRender home = HomePage(at("/"));
  auto badges = [&](const Node& tree) {
    auto strong = testtree::find(tree, [](const vorn::vdom::VNode& n) { return n.Tag == "strong"; });
    std::vector<std::string> out;
    for (const Node& s : strong) out.push_back(testtree::text(s));
    return out;  // Apples, Bananas, total
  };
  struct Step {
    const char* button;
    size_t which;  // 0 Apples, 1 Bananas
    std::vector<std::string> want;
  };
  const Step steps[] = {
      {"−", 0, {"-1", "0", "-1"}}, {"+", 1, {"-1", "1", "0"}}, {"+", 1, {"-1", "2", "1"}},
      {"+", 0, {"0", "2", "2"}},   {"+", 0, {"1", "2", "3"}},  {"+", 0, {"2", "2", "4"}},
      {"−", 1, {"2", "1", "3"}},   {"−", 1, {"2", "0", "2"}},  {"−", 1, {"2", "-1", "1"}},
  };
  for (const Step& s : steps) {
    click(home(), s.button, s.which);
    EXPECT_EQ(badges(home()), s.want) << s.button << " on counter " << s.which;
  }
  // The sampler's buttons do nothing; the toggle changes only itself.
  const std::string before = RenderHTML(home());
  for (const char* label : {"Primary", "Green", "Danger"}) {
    auto b = testtree::withText(home(), "button", label);
    ASSERT_EQ(b.size(), 1u) << label;
    EXPECT_TRUE(b[0]->Events.empty()) << label;
  }
  auto toggles = testtree::find(home(), [](const vorn::vdom::VNode& n) { return n.Events.count("click") && n.Attrs.count("role"); });
  ASSERT_FALSE(toggles.empty());
  testtree::fire(toggles[0], "click");
  const std::string after = RenderHTML(home());
  EXPECT_NE(after, before);
  testtree::fire(testtree::find(home(), [](const vorn::vdom::VNode& n) { return n.Events.count("click") && n.Attrs.count("role"); })[0],
                 "click");
  EXPECT_EQ(RenderHTML(home()), before);
}

TEST(PellixAbout, StaticAndWithoutHandlers) {
  PageRender about = AboutPage(at("/about"));
  const Node tree = about();
  EXPECT_EQ(RenderHTML(tree), RenderHTML(about()));
  EXPECT_TRUE(testtree::find(tree, [](const vorn::vdom::VNode& n) { return !n.Events.empty(); }).empty());
  const std::string html = RenderHTML(tree);
  EXPECT_EQ(html.rfind("<div class=\"space-y-6\"><h2 class=\"text-2xl font-semibold tracking-tight text-text-heading\">About</h2>", 0), 0u);
  EXPECT_NE(html.find("<p class=\"text-neutral-600 leading-relaxed\">"), std::string::npos);
  EXPECT_NE(html.find("Neutral + isomorphic"), std::string::npos);
}

// The bar chart's value labels in order: the numbers drawn above the bars.
std::vector<std::string> barValues(const std::string& svg) {
  std::vector<std::string> out;
  const std::regex value("text-anchor=\"middle\" fill=\"#111827\">([0-9]+)</text>");
  for (std::sregex_iterator it(svg.begin(), svg.end(), value), e; it != e; ++it) out.push_back((*it)[1]);
  return out;
}

TEST(PellixChart, ServerMarkupHoldsBothCharts) {
  const std::string html = render("/chart").first;
  EXPECT_EQ(count(html, "<svg xmlns=\"http://www.w3.org/2000/svg\""), 2);
  const size_t bar = html.find("<div class=\"lg:col-span-7 rounded-default border border-neutral-200 bg-white p-3 shadow-xs overflow-auto\"><svg ");
  const size_t pie = html.find("<div class=\"lg:col-span-5 rounded-default border border-neutral-200 bg-white p-3 shadow-xs overflow-auto\"><svg ");
  ASSERT_NE(bar, std::string::npos);
  ASSERT_NE(pie, std::string::npos);
  ASSERT_LT(bar, pie);
  const std::string barSvg = html.substr(bar, pie - bar);
  const std::string pieSvg = html.substr(pie);
  EXPECT_NE(barSvg.find("width=\"1024\" height=\"320\""), std::string::npos);
  EXPECT_NE(barSvg.find(">Weekly values (bar)</text>"), std::string::npos);
  EXPECT_NE(pieSvg.find("width=\"320\" height=\"320\""), std::string::npos);
  EXPECT_NE(pieSvg.find(">Share by day (pie)</text>"), std::string::npos);
  EXPECT_EQ(count(pieSvg, "<path d="), 7);
  EXPECT_EQ(barValues(barSvg), (std::vector<std::string>{"42", "17", "63", "28", "55", "9", "71"}));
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
  PageRender page = ChartPage(at("/chart"));
  for (int round = 0; round < 20; round++) {
    click(page(), "Shuffle data");
    const Node tree = page();
    auto boxes = testtree::find(tree, [](const vorn::vdom::VNode& n) { return n.HTML.rfind("<svg", 0) == 0; });
    ASSERT_EQ(boxes.size(), 2u);
    const std::vector<std::string> values = barValues(boxes[0]->HTML);
    ASSERT_EQ(values.size(), 7u);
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
  std::vector<int> seen(100, 0);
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
  auto must = [](const vorn::Result<std::string>& r) { return r.ok() ? *r : "render failed: " + r.error().message(); };
  const std::vector<chart::Value> week = {{"Mon", 42}, {"Tue", 17}, {"Wed", 63}, {"Thu", 28},
                                          {"Fri", 55}, {"Sat", 9},  {"Sun", 71}};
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
  pie.Background.Top = 48;
  pie.Width = 320;
  pie.Height = 320;
  pie.Values = week;
  EXPECT_EQ(pieSVG(fixedChartData()), must(chart::Render(pie)));

  const int64_t t = 1700000000000;
  chart::XYChart xy;
  xy.Title = "Counter over time (computed on the server)";
  xy.TitleFontSize = 14;
  xy.Height = 260;
  xy.Background = {48, 20, 20, 40};
  xy.XAxis = {"ms since first click", chart::Range{0, 900}};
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
  EXPECT_EQ(renderSVG(vorn::chart::BarChart{}), "<p class=\"text-danger m-0\">chart error</p>");
  EXPECT_EQ(renderSVG(vorn::chart::PieChart{}), "<p class=\"text-danger m-0\">chart error</p>");
  EXPECT_EQ(pieSVG({0, 0, 0}), "<p class=\"text-danger m-0\">chart error</p>");
  EXPECT_EQ(barSVG({}), "<p class=\"text-danger m-0\">chart error</p>");
  // Labels start again at Mon past the seventh value.
  const std::string long9 = barSVG({1, 2, 3, 4, 5, 6, 7, 8, 9});
  EXPECT_EQ(count(long9, ">Mon</text>"), 2);
  EXPECT_EQ(count(long9, ">Tue</text>"), 2);
  EXPECT_EQ(count(long9, ">Wed</text>"), 1);
}

TEST(PellixData, QuotesBody) {
  struct Case {
    const char* name;
    bool loading;
    std::string failed;
    std::vector<Quote> quotes;
    std::string want;
  };
  const std::string loader = RenderHTML(vorn::webui::Loader());
  const Case cases[] = {
      {"loading", true, "", {}, loader},
      {"error wins over loading", true, "boom <x>", sampleQuotes(), ""},
      {"failed", false, "boom <x>", {}, ""},
      {"empty list", false, "", {}, "<div class=\"grid gap-3 sm:grid-cols-2\"></div>"},
  };
  for (const Case& c : cases) {
    const std::string html = RenderHTML(quotesBody(c.loading, c.failed, c.quotes));
    if (c.failed.empty()) {
      EXPECT_EQ(html, c.want) << c.name;
    } else {
      EXPECT_NE(html.find("Fetch failed"), std::string::npos) << c.name;
      EXPECT_NE(html.find("boom &lt;x&gt;"), std::string::npos) << c.name;
      EXPECT_EQ(html.find(loader), std::string::npos) << c.name;
    }
  }
  const std::string loaded = RenderHTML(quotesBody(false, "", sampleQuotes()));
  EXPECT_EQ(loaded.rfind("<div class=\"grid gap-3 sm:grid-cols-2\"><div class=\"border border-neutral-300 rounded-default p-5 w-full\">"
                         "<p class=\"text-neutral-800\">“A little copying is better than a little dependency.”</p>"
                         "<p class=\"mt-2 text-sm text-neutral-500\">— Ilse Marrow</p></div>",
                         0),
            0u)
      << loaded;
  EXPECT_EQ(count(loaded, "<div class=\"border border-neutral-300 rounded-default p-5 w-full\">"), 4);
}

TEST(PellixData, RepoBody) {
  EXPECT_EQ(RenderHTML(repoBody(true, "", {})), RenderHTML(vorn::webui::Loader()));
  EXPECT_NE(RenderHTML(repoBody(true, "json: bad", {})).find("json: bad"), std::string::npos);
  const std::string zero = RenderHTML(repoBody(false, "", {}));
  EXPECT_NE(zero.find(">★ 0</span>"), std::string::npos) << zero;
  const std::string go = RenderHTML(repoBody(false, "", {"golang/go", "The Go programming language", 125000}));
  EXPECT_NE(go.find("<div class=\"flex items-center gap-2\"><strong class=\"text-neutral-800\">golang/go</strong><span "),
            std::string::npos)
      << go;
  EXPECT_NE(go.find(">★ 125000</span></div><p class=\"mt-2 text-sm text-neutral-600\">The Go programming language</p>"),
            std::string::npos)
      << go;
}

// The browser's conditions, on one thread: background tasks wait in a queue until the test runs
// them, and the transport holds each request until the test answers it.
class PellixDataPage : public ::testing::Test {
 protected:
  struct pending {
    std::string url;
    vorn::httputil::TransportDone done;
  };
  static std::vector<vorn::httputil::Task>& queue() {
    static std::vector<vorn::httputil::Task> q;
    return q;
  }
  static std::vector<pending>& requests() {
    static std::vector<pending> r;
    return r;
  }
  static void SetUpTestSuite() {
    vorn::httputil::backgroundRunner() = [](vorn::httputil::Task t) { queue().push_back(std::move(t)); };
    vorn::httputil::clientTransport() = [](const std::string& url, vorn::httputil::TransportDone done) {
      requests().push_back({url, std::move(done)});
    };
  }
  void SetUp() override {
    queue().clear();
    requests().clear();
  }
  static void runTasks() {
    auto tasks = std::move(queue());
    queue().clear();
    for (auto& t : tasks) t();
  }
  // The two cards' bodies, as text.
  static std::pair<std::string, std::string> cards(const Node& tree) {
    auto bodies = testtree::find(tree, [](const vorn::vdom::VNode& n) {
      return n.Attrs.count("class") && n.Attrs.at("class").rfind("ui-card", 0) == 0;
    });
    EXPECT_EQ(bodies.size(), 2u);
    if (bodies.size() != 2) return {};
    return {RenderHTML(bodies[0]), RenderHTML(bodies[1])};
  }
};

TEST_F(PellixDataPage, FetchesOnceAndShowsEachResultInItsCard) {
  PageRender page = DataPage(at("/data"));
  const std::string loader = RenderHTML(vorn::webui::Loader());
  for (int draw = 0; draw < 3; draw++) {
    auto [quotes, repo] = cards(page());
    EXPECT_NE(quotes.find(loader), std::string::npos);
    EXPECT_NE(repo.find(loader), std::string::npos);
  }
  EXPECT_EQ(queue().size(), 2u) << "three draws start exactly two fetches";
  runTasks();
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(requests()[0].url, "/api/quotes");
  EXPECT_EQ(requests()[1].url, "https://api.github.com/repos/golang/go");

  // The repository fetch fails; the quotes arrive. Each card shows only its own outcome.
  requests()[1].done("", vorn::Error::New("network down"));
  requests()[0].done(vorn::gob::Encode(sampleQuotes()), vorn::Error());
  auto [quotes, repo] = cards(page());
  EXPECT_EQ(count(quotes, "rounded-default p-5 w-full"), 4);
  EXPECT_NE(quotes.find("“When in doubt, use brute force.”"), std::string::npos);
  EXPECT_NE(repo.find("Fetch failed"), std::string::npos);
  EXPECT_NE(repo.find("network down"), std::string::npos);
  EXPECT_EQ(repo.find(loader), std::string::npos);
  runTasks();
  EXPECT_EQ(requests().size(), 2u) << "nothing retries";
}

TEST_F(PellixDataPage, Markup) {
  const std::string html = RenderHTML(DataPage(at("/data"))());
  const std::string loader = RenderHTML(vorn::webui::Loader());
  const std::string header = "<div class=\"text-xl tracking-tight text-black mb-5\">";
  const std::string rule = "<hr class=\"text-neutral-200 mt-1 mb-3\"></div><p class=\"mb-3 text-sm text-neutral-500\">";
  EXPECT_EQ(html.rfind("<div class=\"space-y-8\"><div>" + heading + "Data fetching</h2><p class=\"mt-1 text-neutral-500\">"
                       "Two client-side fetches: gob from our own server, and JSON from a third-party API.</p></div>" +
                       card + header + "gob — from our server" + rule,
                       0),
            0u)
      << html;
  const size_t second = html.find(card, html.find(card) + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_TRUE(html.substr(0, second).ends_with("</p>" + loader + "</div>")) << html;
  EXPECT_EQ(html.substr(second).rfind(card + header + "JSON — from a third-party API" + rule, 0), 0u) << html;
  EXPECT_TRUE(html.ends_with("</p>" + loader + "</div></div>")) << html;
}

TEST_F(PellixDataPage, RepositoryJSON) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"full answer",
       R"({"id":23096959,"full_name":"golang/go","description":"The Go programming language","stargazers_count":125000,"owner":{"login":"golang"}})",
       {">golang/go</strong>", ">★ 125000</span>", ">The Go programming language</p>"}},
      {"no known keys", "{}", {"<strong class=\"text-neutral-800\"></strong>", ">★ 0</span>"}},
      {"stars not a number", R"({"full_name":"x","stargazers_count":"many"})", {"Fetch failed", "stargazers_count"}},
      {"not JSON", "<html>rate limited</html>", {"Fetch failed"}},
  };
  for (const Case& c : cases) {
    queue().clear();
    requests().clear();
    PageRender page = DataPage(at("/data"));
    page();
    runTasks();
    ASSERT_EQ(requests().size(), 2u) << c.name;
    requests()[1].done(c.body, vorn::Error());
    const std::string repo = cards(page()).second;
    for (const std::string& w : c.want) EXPECT_NE(repo.find(w), std::string::npos) << c.name << ": " << w << "\n" << repo;
  }
}

TEST(PellixData, SampleQuotesAreFixed) {
  const std::vector<Quote> want = {
      {"Ilse Marrow", "A little copying is better than a little dependency."},
      {"Ilse Marrow", "Don't communicate by sharing memory; share memory by communicating."},
      {"Oskar Brandvik", "When in doubt, use brute force."},
      {"Tamsin Greeve", "The best way to predict the future is to invent it."},
  };
  EXPECT_EQ(sampleQuotes(), want);
}

// Each page's own frame around the kit's components, as the server writes it.
TEST(PellixPages, Markup) {
  const std::string counterRow =
      "<div class=\"ml-auto flex gap-1\"><button class=\"" + btn + secondary + "py-1 px-4\" type=\"button\">−</button>"
      "<button class=\"" + btn + green + "py-1 px-4\" type=\"button\">+</button></div>";
  EXPECT_EQ(RenderHTML(ServerPage(at("/server"))()),
            "<div class=\"space-y-6\">" + heading + "Server component</h2>"
            "<p class=\"text-neutral-500\">This counter runs on the server. Its state lives there; clicks round-trip and "
            "the returned render merges into the DOM.</p>" + card +
            "<div class=\"flex items-center gap-2 mb-3\"><span class=\"text-neutral-700\">Server counter: </span>"
            "<strong class=\"badge inline-flex items-center rounded-full bg-green-700 px-2.5 py-0.5 text-sm font-semibold "
            "text-white\">0</strong>" + counterRow + "</div>"
            "<div class=\"rounded-default border border-neutral-200 bg-white p-2 overflow-auto\"><span class=\"text-muted\">"
            "Click + / − to plot the counter over time (ms since the first click).</span></div></div></div>");

  const std::string chart = RenderHTML(ChartPage(at("/chart"))());
  const std::string chartHead = "<div class=\"space-y-6\"><div>" + heading + "Charts — ";
  EXPECT_EQ(chart.rfind(chartHead, 0), 0u) << chart.substr(0, 300);
  const size_t sub = chart.find("</h2>");
  ASSERT_NE(sub, std::string::npos);
  EXPECT_EQ(chart.substr(sub).rfind(
                "</h2><p class=\"mt-1 text-neutral-500\">Rendered to SVG on the server, hydrated on the client; Shuffle "
                "re-renders client-side.</p></div><button class=\"" + btn + primary + "py-2 px-8\" type=\"button\">Shuffle "
                "data</button><div class=\"grid gap-4 lg:grid-cols-12\"><div class=\"lg:col-span-7 rounded-default border "
                "border-neutral-200 bg-white p-3 shadow-xs overflow-auto\">" + barSVG(fixedChartData()) +
                "</div><div class=\"lg:col-span-5 rounded-default border border-neutral-200 bg-white p-3 shadow-xs "
                "overflow-auto\">" + pieSVG(fixedChartData()) + "</div></div></div>",
                0),
            0u)
      << chart.substr(sub, 600);

  const std::string home = RenderHTML(HomePage(at("/"))());
  const std::string homeHead =
      "<div class=\"space-y-8\"><div>" + heading + "Home — component composition</h2><p class=\"mt-1 text-neutral-500\">"
      "Two counters; the total is derived across them. Server-rendered, then hydrated.</p></div>"
      "<div class=\"grid gap-3 sm:grid-cols-2\"><div class=\"counter ";
  EXPECT_EQ(home.rfind(homeHead, 0), 0u) << home.substr(0, 400);
  EXPECT_NE(home.find("</div></div><div class=\"p-4 rounded-default shadow-xs border bg-sky-50 border-sky-200\"><p class=\"text-sm\">"
                      "<span>Combined total: </span><strong class=\"font-semibold\">0</strong></p></div>" + card +
                      "<div class=\"text-xl tracking-tight text-black mb-5\">webui kit<hr class=\"text-neutral-200 mt-1 mb-3\"></div>"
                      "<div class=\"flex flex-wrap items-center gap-2\"><button "),
            std::string::npos)
      << home;
  EXPECT_NE(home.find("</div><div class=\"mt-4\">"), std::string::npos);
  EXPECT_TRUE(home.ends_with("</div></div></div>"));

  const std::string about = RenderHTML(AboutPage(at("/about"))());
  EXPECT_EQ(about.rfind("<div class=\"space-y-6\">" + heading + "About</h2>" + card +
                            "<p class=\"text-neutral-600 leading-relaxed\">Components are ",
                        0),
            0u)
      << about;
  EXPECT_NE(about.find("</p></div><div class=\"p-4 rounded-default shadow-xs border bg-green-50 border-green-200\">"
                       "<h3 class=\"font-semibold mb-2\">Neutral + isomorphic</h3><p class=\"text-sm\">"),
            std::string::npos)
      << about;

  // The kit page: its header, then nine sections in order, then the note.
  const Node kit = KitPage(at("/kit"))();
  ASSERT_EQ(kit->Children.size(), 11u);
  EXPECT_EQ(RenderHTML(kit->Children[0]).rfind("<div>" + heading + "UI Kit</h2><p class=\"mt-1 text-neutral-500\">", 0), 0u);
  const char* sections[] = {"Buttons", "Badges", "Alerts", "Toggles &amp; segmented control", "Tabs", "Accordion",
                            "Forms", "Table", "Overlays (interactive)"};
  for (size_t i = 0; i < 9; i++) {
    EXPECT_EQ(RenderHTML(kit->Children[i + 1])
                  .rfind(card + "<div class=\"text-xl tracking-tight text-black mb-5\">" + sections[i] +
                             "<hr class=\"text-neutral-200 mt-1 mb-3\"></div><div class=\"flex flex-col gap-4\">",
                         0),
              0u)
        << sections[i];
  }
  EXPECT_EQ(RenderHTML(kit->Children[10]).rfind("<div class=\"p-4 rounded-default shadow-xs border bg-neutral-50 border-neutral-200\">"
                                                 "<h3 class=\"font-semibold mb-2\">About this page</h3>",
                                                 0),
            0u);
}

// The sample components of the home page and the kit page, each with the colour, size, icon and
// state its place calls for. Expected classes are spelled out from the kit's class rules: base,
// outline part, colour entry, padding.
TEST(PellixPages, SampleComponentsCarryTheirSettings) {
  struct Item {
    std::string tag, text, cls, icon;  // icon: the svg's width, or "" for none
    bool disabled = false;
  };
  // The items in document order: tag, text, class, icon size.
  auto items = [](const Node& root) {
    std::vector<Item> out;
    for (const Node& n : testtree::find(root, [](const vorn::vdom::VNode& v) { return v.Tag == "button" || v.Tag == "span"; })) {
      Item it{n->Tag, testtree::text(n), n->Attrs["class"], ""};
      for (const Node& k : n->Children) {
        if (k->Tag == "svg") it.icon = k->Attrs["width"] + (k->HTML.find("<path ") == std::string::npos ? " empty" : "");
      }
      it.disabled = n->Attrs.count("disabled") > 0;
      if (n->Tag == "span" && !n->Events.empty()) it.tag = "span with a handler";
      if (n->Tag == "button" && !n->Events.empty()) it.tag = "button with a handler";
      out.push_back(it);
    }
    return out;
  };
  auto check = [](const char* where, const std::vector<Item>& got, const std::vector<Item>& want) {
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < want.size(); i++) {
      EXPECT_EQ(got[i].tag, want[i].tag) << where << " #" << i;
      EXPECT_EQ(got[i].text, want[i].text) << where << " #" << i;
      EXPECT_EQ(got[i].cls, want[i].cls) << where << " #" << i;
      EXPECT_EQ(got[i].icon, want[i].icon) << where << " #" << i;
      EXPECT_EQ(got[i].disabled, want[i].disabled) << where << " #" << i;
    }
  };
  // The direct holder of a section's items: the row with this class right after `heading`.
  auto rowsAfter = [](const Node& root, const std::string& heading, const std::string& rowClass) {
    std::vector<Node> out;
    for (const Node& card : testtree::find(root, [&](const vorn::vdom::VNode& n) {
           return n.Attrs.count("class") && n.Attrs.at("class").rfind("ui-card", 0) == 0 && !n.Children.empty() &&
                  testtree::text(n.Children[0]) == heading;
         })) {
      for (const Node& r : testtree::find(card, [&](const vorn::vdom::VNode& n) {
             return n.Attrs.count("class") && n.Attrs.at("class") == rowClass;
           })) {
        out.push_back(r);
      }
    }
    return out;
  };

  const Node home = HomePage(at("/"))();
  auto sampler = rowsAfter(home, "webui kit", "flex flex-wrap items-center gap-2");
  ASSERT_EQ(sampler.size(), 1u);
  check("home sampler", items(sampler[0]),
        {{"button", "Primary", btn + primary + "py-2 px-8", ""},
         {"button", "Green", btn + green + "py-2 px-8", ""},
         {"button", "Danger", btn + outline + "text-red-700 py-2 px-8", ""},
         {"button", "Small", btn + neutral + "py-1 px-3", "14"},
         {"span", "active", badge + "text-white bg-green-700", ""},
         {"span", "pending", badge + "rounded-full text-white bg-amber-700", ""}});

  const Node kit = KitPage(at("/kit"))();
  auto buttonRows = rowsAfter(kit, "Buttons", "flex flex-wrap items-center gap-2");
  ASSERT_EQ(buttonRows.size(), 2u);
  check("kit buttons, first row", items(buttonRows[0]),
        {{"button", "Primary", btn + primary + "py-2 px-8", ""},
         {"button", "Green", btn + green + "py-2 px-8", ""},
         {"button", "Red", btn + "shadow-xs bg-red-700 text-white hover:bg-red-800 py-2 px-8", ""},
         {"button", "Blue", btn + "shadow-xs bg-sky-700 text-white hover:bg-sky-800 py-2 px-8", ""},
         {"button", "Neutral", btn + neutral + "py-2 px-8", ""}});
  check("kit buttons, second row", items(buttonRows[1]),
        {{"button", "Outline", btn + outline + "text-primary py-2 px-8", ""},
         {"button", "Danger", btn + outline + "text-red-700 py-2 px-8", ""},
         {"button", "Small + icon", btn + green + "py-1 px-3", "14"},
         {"button", "", btn + neutral + "py-2 px-3", "16"},
         {"button", "Disabled", btn + primary + "py-2 px-8", "", true}});
  auto badgeRows = rowsAfter(kit, "Badges", "flex flex-wrap items-center gap-2");
  ASSERT_EQ(badgeRows.size(), 1u);
  check("kit badges", items(badgeRows[0]),
        {{"span", "active", badge + "text-white bg-green-700", ""},
         {"span", "failed", badge + "text-white bg-red-700", ""},
         {"span", "info", badge + "text-white bg-sky-800", ""},
         {"span", "pending", badge + "rounded-full text-white bg-amber-700", ""},
         {"span", "default", badge + "text-white bg-neutral-500", ""},
         {"span", "muted", badge + "text-neutral-400 bg-transparent", ""}});

  // The alerts: colour, header, body, in order.
  auto alerts = testtree::find(kit, [](const vorn::vdom::VNode& n) {
    return n.Attrs.count("class") && n.Attrs.at("class").rfind("p-4 rounded-default shadow-xs border ", 0) == 0;
  });
  std::vector<std::string> got;
  for (const Node& a : alerts) {
    std::string line = a->Attrs["class"].substr(std::string("p-4 rounded-default shadow-xs border ").size());
    for (const Node& k : a->Children) line += " | " + k->Tag + ": " + testtree::text(k);
    got.push_back(line.substr(0, 120));
  }
  const std::vector<std::string> want = {
      "bg-sky-50 border-sky-200 | h3: Heads up | p: An informational message with a header.",
      "bg-green-50 border-green-200 | p: A success alert without a header.",
      "bg-yellow-50 border-yellow-200 | h3: Warning | p: Something needs your attention.",
      "bg-red-50 border-red-200 | h3: Error | p: Something went wrong.",
      std::string("bg-neutral-50 border-neutral-200 | h3: About this page | p: Floating and positioned components "
                  "(menus, tooltips, modals, dropdowns) are built from structure,")
          .substr(0, 120),
  };
  EXPECT_EQ(got, want);

  // The counters' buttons: secondary "−" and primary "+", both small, no icon; the server
  // counter's "+" is green.
  check("counter", items(testtree::find(home, [](const vorn::vdom::VNode& n) {
          return n.Attrs.count("class") && n.Attrs.at("class") == "ml-auto flex gap-1";
        })[0]),
        {{"button with a handler", "−",
          btn + "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-1 px-4", ""},
         {"button with a handler", "+", btn + primary + "py-1 px-4", ""}});
  const Node server = ServerCounter()();
  check("server counter", items(testtree::find(server, [](const vorn::vdom::VNode& n) {
          return n.Attrs.count("class") && n.Attrs.at("class") == "ml-auto flex gap-1";
        })[0]),
        {{"button with a handler", "−",
          btn + "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-1 px-4", ""},
         {"button with a handler", "+", btn + green + "py-1 px-4", ""}});
}

TEST(PellixKit, FirstDrawAndControls) {
  PageRender kit = KitPage(at("/kit"));
  const std::string first = RenderHTML(kit());
  EXPECT_NE(first.find("Live: name=&#34;&#34;  email=&#34;&#34;  plan=&#34;pro&#34;"), std::string::npos);
  EXPECT_NE(first.find("The overview panel."), std::string::npos);
  EXPECT_EQ(first.find("Example modal"), std::string::npos);
  EXPECT_EQ(first.find(">Sign out<"), std::string::npos);
  EXPECT_NE(first.find("placeholder=\"Mira Castellane\""), std::string::npos);
  EXPECT_EQ(count(first, "<tr>"), 3 + 1);  // header row and three sample rows

  // Typing into Name shows at once in the live line.
  auto inputs = testtree::find(kit(), [](const vorn::vdom::VNode& n) { return n.Tag == "input"; });
  ASSERT_EQ(inputs.size(), 2u);
  testtree::fire(inputs[0], "input", "x");
  EXPECT_NE(RenderHTML(kit()).find("Live: name=&#34;x&#34;  email=&#34;&#34;  plan=&#34;pro&#34;"), std::string::npos);
  auto selects = testtree::find(kit(), [](const vorn::vdom::VNode& n) { return n.Tag == "select"; });
  ASSERT_EQ(selects.size(), 1u);
  testtree::fire(selects[0], "change", "enterprise");
  EXPECT_NE(RenderHTML(kit()).find("plan=&#34;enterprise&#34;"), std::string::npos);

  // The menu opens and closes through its trigger and its items; the modal through its button.
  auto trigger = [&] {
    return testtree::find(kit(), [](const vorn::vdom::VNode& n) {
      return n.Tag == "div" && n.Events.count("click") && testtree::text(n) == "Menu ▾";
    });
  };
  ASSERT_FALSE(trigger().empty());
  testtree::fire(trigger().back(), "click");
  EXPECT_NE(RenderHTML(kit()).find(">Sign out<"), std::string::npos);
  click(kit(), "Settings");
  EXPECT_EQ(RenderHTML(kit()).find(">Sign out<"), std::string::npos);
  testtree::fire(trigger().back(), "click");
  testtree::fire(trigger().back(), "click");
  EXPECT_EQ(RenderHTML(kit()).find(">Sign out<"), std::string::npos);
  click(kit(), "Open modal");
  EXPECT_NE(RenderHTML(kit()).find("Example modal"), std::string::npos);

  // The showcase's static buttons carry no handlers; "Disabled" is disabled.
  for (const char* label : {"Primary", "Red", "Outline", "Disabled"}) {
    auto b = testtree::withText(kit(), "button", label);
    ASSERT_FALSE(b.empty()) << label;
    EXPECT_TRUE(b[0]->Events.empty()) << label;
  }
  EXPECT_TRUE(testtree::withText(kit(), "button", "Disabled")[0]->Attrs.count("disabled"));
}

TEST(PellixClickChart, DrawsTheRecordedClicks) {
  EXPECT_EQ(clickChartSVG({}),
            "<span class=\"text-muted\">Click + / − to plot the counter over time (ms since the first click).</span>");
  struct Case {
    const char* name;
    std::vector<clickPoint> points;
    std::vector<std::string> yTicks, xTicks;
  };
  const int64_t t = 1700000000000;
  const std::vector<std::string> kTenths = {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"};
  const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
  const Case cases[] = {
      {"one click down", {{t, -1}}, {"-1", "-0.5", "0"}, kTenths},
      {"one click up", {{t, 1}}, {"0", "0.5", "1"}, kTenths},
      {"back to zero", {{t, 0}}, {"0", "0.5", "1"}, kTenths},
      {"two clicks", {{t, 1}, {t + 1500, 2}}, {"0", "0.5", "1", "1.5", "2"}, {"0", "200", "400", "600", "800", "1000", "1200", "1400"}},
      {"same millisecond", {{t, 1}, {t, 2}}, {"0", "0.5", "1", "1.5", "2"}, kTenths},
      // Posted state comes from the client: extreme times and values still draw.
      {"extremes", {{min, min}, {max, max}}, {}, {}},
  };
  for (const Case& c : cases) {
    const std::string svg = clickChartSVG(c.points);
    ASSERT_EQ(svg.rfind("<svg ", 0), 0u) << c.name << svg;
    EXPECT_NE(svg.find(">Counter over time (computed on the server)</text>"), std::string::npos);
    EXPECT_NE(svg.find("width=\"1024\" height=\"260\""), std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#00d965\" stroke-width=\"2\""), std::string::npos);
    EXPECT_EQ(count(svg, "r=\"4\""), static_cast<int>(c.points.size())) << c.name;
    if (c.yTicks.empty()) continue;
    std::vector<std::string> y, x;
    const std::regex yTick("text-anchor=\"end\" dominant-baseline=\"middle\">([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), yTick), e; it != e; ++it) y.push_back((*it)[1]);
    const std::regex xTick("<text x=\"[0-9.]+\" y=\"[0-9.]+\" text-anchor=\"middle\">([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), xTick), e; it != e; ++it) x.push_back((*it)[1]);
    EXPECT_EQ(y, c.yTicks) << c.name;
    EXPECT_EQ(x, c.xTicks) << c.name;
  }
}

}  // namespace
