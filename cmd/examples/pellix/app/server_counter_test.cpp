// The server counter through the server-component endpoint: posted state in, rendered tree and
// new state out, exactly as "POST /rsc" answers the browser client.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/server_components.hpp"
#include "cmd/examples/pellix/app/server_counter.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "platform/gob/gob.hpp"
#include "platform/json/json.hpp"
#include "rsc/endpoint.hpp"
#include "rsc/wire.hpp"
#include "vdom/render_html.hpp"

namespace {

using app::clickChartSVG;
using app::clickPoint;
using app::ServerCounter;
using app::ServerPage;
using app::testing::at;
using app::testing::card;
using app::testing::checkItems;
using app::testing::count;
using app::testing::heading;
using app::testing::sampleItems;
using namespace app::testing::kitClass;
using vorn::rsc::Bytes;
using vorn::rsc::SNode;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;

// State entries travel as byte arrays. This and str copy them unchanged in each direction, so the
// tests can write and compare state as plain text.
Bytes bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string str(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Same clock and same rounding down to milliseconds as the component uses, so a recorded T can be
// compared directly with readings taken before and after a click.
int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The decoded answer: one text entry per signal, in the order the component makes them (count,
// then points), and the rendered tree.
struct Answered {
  std::vector<std::string> state;
  SNode tree;
};

// Posts one request to the endpoint core and decodes its answer.
Answered post(const std::string& kind, const std::vector<std::string>& state, int64_t node = 0) {
  // Each request carries the whole state, so a sequence of clicks is played by passing one
  // answer's state to the next call.
  vorn::rsc::Request req;
  req.Kind = kind;
  req.Name = "ServerCounter";
  for (const auto& s : state) req.State.push_back(bytes(s));
  // The node number and event are sent whatever the kind is, so a test can show that the kind
  // alone decides whether a handler runs.
  req.NodeID = node;
  req.Event = "click";
  vorn::rsc::Answer a = vorn::rsc::answer(vorn::gob::Encode(req));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and so cannot be used in a
  // function that returns one.
  EXPECT_EQ(a.kind, vorn::rsc::Answer::Kind::Ok);
  vorn::rsc::Response res;
  auto err = vorn::gob::Decode(a.body, res);
  EXPECT_TRUE(err.ok()) << err.message();
  Answered out;
  for (const Bytes& b : res.State) out.state.push_back(str(b));
  // Without a tree in the response, out.tree stays default-constructed and the callers' checks on
  // its contents fail instead of a null being dereferenced.
  if (res.Tree) out.tree = *res.Tree;
  return out;
}

// Visits a node before its children, and the children in order, so view lists the buttons in
// document order.
void walk(const SNode& n, const std::function<void(const SNode&)>& fn) {
  fn(n);
  for (const SNode& k : n.Kids) walk(k, fn);
}

// A node's own text comes before that of its descendants, which lets a button or badge be compared
// by the words it shows.
std::string text(const SNode& n) {
  std::string out = n.Text;
  for (const SNode& k : n.Kids) out += text(k);
  return out;
}

// The numbered nodes (those with handlers) by their text, and the chart box's markup.
struct View {
  std::vector<std::pair<int64_t, std::string>> numbered;
  std::string count;
  std::string chart;
};

View view(const SNode& root) {
  View v;
  walk(root, [&](const SNode& n) {
    // An ID of 0 marks a node without handlers; the others carry the number a request must name to
    // click them.
    if (n.ID != 0) {
      EXPECT_EQ(n.Events, std::vector<std::string>{"click"});
      v.numbered.push_back({n.ID, text(n)});
    }
    // The component has a single strong element, the count badge. With several, the last one
    // visited would win.
    if (n.Tag == "strong") v.count = text(n);
    // Markup inserted with Raw arrives as a string in HTML, not as child nodes, so the one node
    // where it is filled is the chart box.
    if (!n.HTML.empty()) v.chart = n.HTML;
  });
  return v;
}

// Reads the second state entry, a JSON array of click points. A decoding error is recorded as a
// failure, but the function still returns, so callers check the size before indexing.
std::vector<app::clickPoint> points(const std::string& entry) {
  std::vector<app::clickPoint> out;
  EXPECT_TRUE(vorn::json::Decode(entry, out).ok()) << entry;
  return out;
}

class PellixServerCounter : public ::testing::Test {
 protected:
  // The endpoint finds the component by its registered name, so this has to run before the first
  // post. The plain TESTs further down call the functions directly and do not need it.
  static void SetUpTestSuite() { app::registerServerComponents(); }
};

TEST_F(PellixServerCounter, FirstRenderAndItsNumbering) {
  Answered a = post("", {});
  // With nothing posted, both signals keep their initial values: a count of 0 and an empty list.
  EXPECT_EQ(a.state, (std::vector<std::string>{"0", "[]"}));
  View v = view(a.tree);
  EXPECT_EQ(v.count, "0");
  // The two buttons are the only nodes with handlers: "−" is 1, "+" is 2.
  EXPECT_EQ(v.numbered, (std::vector<std::pair<int64_t, std::string>>{{1, "−"}, {2, "+"}}));
  EXPECT_EQ(v.chart,
            "<span class=\"text-muted\">Click + / − to plot the counter over time (ms since the first click).</span>");
  EXPECT_NE(text(a.tree).find("Server counter: "), std::string::npos);
}

TEST_F(PellixServerCounter, ClicksChangeTheCountAndRecordPoints) {
  // Read before the request, so that the recorded time must lie between this value and the one
  // read after the answer.
  const int64_t before = nowMillis();
  Answered a = post("event", {"0", "[]"}, 2);  // "+"
  EXPECT_EQ(a.state[0], "1");
  auto p = points(a.state[1]);
  ASSERT_EQ(p.size(), 1u);
  EXPECT_EQ(p[0].V, 1);
  EXPECT_GE(p[0].T, before);
  EXPECT_LE(p[0].T, nowMillis());
  EXPECT_EQ(view(a.tree).count, "1");
  EXPECT_EQ(view(a.tree).chart.rfind("<svg ", 0), 0u);

  // Clicks continue from the posted-back state: 1 becomes 0, then -1, and the list grows to three
  // points.
  a = post("event", a.state, 1);  // "−"
  a = post("event", a.state, 1);  // "−"
  EXPECT_EQ(a.state[0], "-1");
  EXPECT_EQ(view(a.tree).count, "-1");
  p = points(a.state[1]);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ((std::vector<int64_t>{p[0].V, p[1].V, p[2].V}), (std::vector<int64_t>{1, 0, -1}));
  // Not strictly less: two clicks can fall into the same millisecond.
  EXPECT_LE(p[0].T, p[1].T);
  EXPECT_LE(p[1].T, p[2].T);

  // Rendering the same state twice answers the same tree; a Kind other than "event" (case
  // matters) dispatches nothing.
  for (const char* kind : {"", "render", "Event"}) {
    // Names the "+" button on purpose. If one of these kinds did dispatch, the count would go from
    // -1 to 0 and a fourth point would appear.
    Answered again = post(kind, a.state, 2);
    EXPECT_EQ(again.state, a.state) << kind;
    EXPECT_EQ(again.tree, a.tree) << kind;
  }
  // A node number that does not exist, or 0, is ignored.
  for (int64_t node : {0, 3, -1, 99}) EXPECT_EQ(post("event", a.state, node).state, a.state) << node;
}

TEST_F(PellixServerCounter, PostedStateThatDoesNotFitKeepsTheCounterWorking) {
  const int64_t max = std::numeric_limits<int64_t>::max();
  std::string many = "[";
  // Times rise by one millisecond per point and values cycle through 0 to 6. The 20000 points are
  // all valid, so one more click must give 20001.
  for (int i = 0; i < 20000; i++) many += (i ? "," : "") + std::string("{\"T\":") + std::to_string(1700000000000 + i) + ",\"V\":" + std::to_string(i % 7) + "}";
  many += "]";
  struct Case {
    const char* name;
    std::vector<std::string> state;
    std::string count;  // after one "+"
    size_t points;      // after one "+"
  };
  // An entry that cannot be decoded falls back to its own initial value and leaves the other
  // alone: 5 with malformed points gives 6 and one point, while a malformed count gives 0 + 1 = 1.
  // At the limit the count stays put but the click is still recorded. The extreme time is a valid
  // int64, so its point is kept and the click makes two.
  const Case cases[] = {
      {"from -1 the point is 0", {"-1", "[]"}, "0", 1},
      {"malformed points", {"5", "garbage"}, "6", 1},
      {"points of the wrong shape", {"5", "{\"T\":1}"}, "6", 1},
      {"points with wrong member types", {"5", "[{\"T\":\"x\",\"V\":1}]"}, "6", 1},
      {"malformed count", {"[1]", "[]"}, "1", 1},
      {"an empty entry", {"", ""}, "1", 1},
      {"no state", {}, "1", 1},
      {"extra entries are ignored", {"2", "[]", "junk", "more"}, "3", 1},
      {"count at the limit holds", {std::to_string(max), "[]"}, std::to_string(max), 1},
      {"extreme times", {"0", "[{\"T\":-9223372036854775808,\"V\":0}]"}, "1", 2},
      {"an enormous list", {"3", many}, "4", 20001},
  };
  for (const Case& c : cases) {
    Answered a = post("event", c.state, 2);
    // The answer has one entry per signal however many were posted: missing ones are filled in and
    // extra ones dropped. The assertion also guards the two index accesses below.
    ASSERT_EQ(a.state.size(), 2u) << c.name;
    EXPECT_EQ(a.state[0], c.count) << c.name;
    EXPECT_EQ(points(a.state[1]).size(), c.points) << c.name;
    EXPECT_EQ(view(a.tree).count, c.count) << c.name;
    EXPECT_EQ(view(a.tree).chart.rfind("<svg ", 0), 0u) << c.name;
  }
  // One point at 0: the y range is 0 to 1.
  Answered zero = post("event", {"-1", "[]"}, 2);
  const std::string chart = view(zero.tree).chart;
  EXPECT_NE(chart.find("dominant-baseline=\"middle\">0</text>"), std::string::npos);
  EXPECT_NE(chart.find("dominant-baseline=\"middle\">1</text>"), std::string::npos);
  // No label may start with a minus sign: the posted -1 is only the count before the click, and
  // the chart plots the count after it.
  EXPECT_EQ(chart.find("dominant-baseline=\"middle\">-"), std::string::npos);
}

TEST(PellixClickChart, DrawsTheRecordedClicks) {
  EXPECT_EQ(clickChartSVG({}),
            "<span class=\"text-muted\">Click + / − to plot the counter over time (ms since the first click).</span>");
  struct Case {
    const char* name;
    std::vector<clickPoint> points;
    // Leaving yTicks empty skips the comparison of both axes for that case.
    std::vector<std::string> yTicks, xTicks;
  };
  const int64_t t = 1700000000000;
  // The x labels when the last point lies 0 ms after the first, by a single click or by two in one
  // millisecond: the range then falls back to 0 to 1.
  const std::vector<std::string> kTenths = {"0", "0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1"};
  const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
  // The y range always takes in 0, so a lone -1 spans -1 to 0 and a lone 0 is widened to 0 to 1.
  // Two clicks 1500 ms apart give an x range of 0 to 1500 with a label every 200, the last at 1400
  // because 1600 would lie outside.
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
    // One dot of radius 4 per point, so two clicks in the same millisecond still draw two dots.
    EXPECT_EQ(count(svg, "r=\"4\""), static_cast<int>(c.points.size())) << c.name;
    if (c.yTicks.empty()) continue;
    std::vector<std::string> y, x;
    // The axes are told apart by text anchor: y labels are end-anchored, x labels middle-anchored.
    // The captured group is the label itself, collected in the order the SVG lists them.
    const std::regex yTick("text-anchor=\"end\" dominant-baseline=\"middle\">([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), yTick), e; it != e; ++it) y.push_back((*it)[1]);
    const std::regex xTick("<text x=\"[0-9.]+\" y=\"[0-9.]+\" text-anchor=\"middle\">([^<]*)</text>");
    for (std::sregex_iterator it(svg.begin(), svg.end(), xTick), e; it != e; ++it) x.push_back((*it)[1]);
    EXPECT_EQ(y, c.yTicks) << c.name;
    EXPECT_EQ(x, c.xTicks) << c.name;
  }
}

// The server page's frame around the counter, as the server writes it.
TEST(PellixServerPage, Markup) {
  const std::string counterRow =
      "<div class=\"ml-auto flex gap-1\"><button class=\"" + btn + secondary +
      "py-1 px-4\" type=\"button\">−</button>"
      "<button class=\"" +
      btn + green + "py-1 px-4\" type=\"button\">+</button></div>";
  // Compares the whole page, built without the endpoint or registration. The buttons have
  // handlers, yet the markup shows no trace of them.
  EXPECT_EQ(RenderHTML(ServerPage(at("/server"))()),
            "<div class=\"space-y-6\">" + heading +
                "Server component</h2>"
                "<p class=\"text-neutral-500\">This counter runs on the server. Its state lives there; clicks round-trip and "
                "the returned render merges into the DOM.</p>" +
                card +
                "<div class=\"flex items-center gap-2 mb-3\"><span class=\"text-neutral-700\">Server counter: </span>"
                "<strong class=\"badge inline-flex items-center rounded-full bg-green-700 px-2.5 py-0.5 text-sm font-semibold "
                "text-white\">0</strong>" +
                counterRow +
                "</div>"
                "<div class=\"rounded-default border border-neutral-200 bg-white p-2 overflow-auto\" tabindex=\"0\"><span "
                "class=\"text-muted\">"
                "Click + / − to plot the counter over time (ms since the first click).</span></div></div></div>");
}

// The server counter's buttons: secondary "−" and green "+", both small, no icon.
TEST(PellixServerPage, CounterButtonsCarryTheirSettings) {
  // The first call makes the signals and returns the render function; the second renders it once,
  // with the count at 0.
  const Node server = ServerCounter()();
  checkItems("server counter", sampleItems(app::testing::find(server, [](const vorn::vdom::VNode& n) {
               return n.Attrs.count("class") && n.Attrs.at("class") == "ml-auto flex gap-1";
             })[0]),
             {{"button with a handler", "−", btn + "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-1 px-4", ""}, {"button with a handler", "+", btn + green + "py-1 px-4", ""}});
}

}  // namespace
