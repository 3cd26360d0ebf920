// The home and about pages and their counters, and each page's frame around the kit's components.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/chart_page.hpp"
#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/pages.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/server_counter.hpp"
#include "cmd/examples/pellix/app/testtree.hpp"

namespace {

using namespace app;
using testtree::at;
using testtree::card;
using testtree::click;
using testtree::count;
using testtree::heading;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;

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

TEST(PellixNumbers, Itoa) {
  const std::pair<int64_t, const char*> cases[] = {
      {0, "0"},
      {-15, "-15"},
      {1234, "1234"},
      {7, "7"},
      {-1, "-1"},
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
      {"−", 0, {"-1", "0", "-1"}},
      {"+", 1, {"-1", "1", "0"}},
      {"+", 1, {"-1", "2", "1"}},
      {"+", 0, {"0", "2", "2"}},
      {"+", 0, {"1", "2", "3"}},
      {"+", 0, {"2", "2", "4"}},
      {"−", 1, {"2", "1", "3"}},
      {"−", 1, {"2", "0", "2"}},
      {"−", 1, {"2", "-1", "1"}},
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

// Each page's own frame around the kit's components, as the server writes it.
TEST(PellixPages, Markup) {
  const std::string counterRow =
      "<div class=\"ml-auto flex gap-1\"><button class=\"" + btn + secondary +
      "py-1 px-4\" type=\"button\">−</button>"
      "<button class=\"" +
      btn + green + "py-1 px-4\" type=\"button\">+</button></div>";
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
                "<div class=\"rounded-default border border-neutral-200 bg-white p-2 overflow-auto\"><span class=\"text-muted\">"
                "Click + / − to plot the counter over time (ms since the first click).</span></div></div></div>");

  const std::string chart = RenderHTML(ChartPage(at("/chart"))());
  const std::string chartHead = "<div class=\"space-y-6\"><div>" + heading + "Charts — ";
  EXPECT_EQ(chart.rfind(chartHead, 0), 0u) << chart.substr(0, 300);
  const size_t sub = chart.find("</h2>");
  ASSERT_NE(sub, std::string::npos);
  EXPECT_EQ(chart.substr(sub).rfind(
                "</h2><p class=\"mt-1 text-neutral-500\">Rendered to SVG on the server, hydrated on the client; Shuffle "
                "re-renders client-side.</p></div><button class=\"" +
                    btn + primary + "py-2 px-8\" type=\"button\">Shuffle "
                                    "data</button><div class=\"grid gap-4 lg:grid-cols-12\"><div class=\"lg:col-span-7 rounded-default border "
                                    "border-neutral-200 bg-white p-3 shadow-xs overflow-auto\">" +
                    barSVG(fixedChartData()) +
                    "</div><div class=\"lg:col-span-5 rounded-default border border-neutral-200 bg-white p-3 shadow-xs "
                    "overflow-auto\">" +
                    pieSVG(fixedChartData()) + "</div></div></div>",
                0),
            0u)
      << chart.substr(sub, 600);

  const std::string home = RenderHTML(HomePage(at("/"))());
  const std::string homeHead =
      "<div class=\"space-y-8\"><div>" + heading +
      "Home — component composition</h2><p class=\"mt-1 text-neutral-500\">"
      "Two counters; the total is derived across them. Server-rendered, then hydrated.</p></div>"
      "<div class=\"grid gap-3 sm:grid-cols-2\"><div class=\"counter ";
  EXPECT_EQ(home.rfind(homeHead, 0), 0u) << home.substr(0, 400);
  EXPECT_NE(home.find("</div></div><div class=\"p-4 rounded-default shadow-xs border bg-sky-50 border-sky-200\"><p class=\"text-sm\">"
                      "<span>Combined total: </span><strong class=\"font-semibold\">0</strong></p></div>" +
                      card +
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
        {{"button with a handler", "−", btn + "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-1 px-4", ""}, {"button with a handler", "+", btn + primary + "py-1 px-4", ""}});
  const Node server = ServerCounter()();
  check("server counter", items(testtree::find(server, [](const vorn::vdom::VNode& n) {
          return n.Attrs.count("class") && n.Attrs.at("class") == "ml-auto flex gap-1";
        })[0]),
        {{"button with a handler", "−", btn + "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-1 px-4", ""}, {"button with a handler", "+", btn + green + "py-1 px-4", ""}});
}

}  // namespace
