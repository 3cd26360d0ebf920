// The home and about pages and their counters, and each one's frame around the kit's components.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/pages.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "vdom/render_html.hpp"

namespace {

using namespace app;
using namespace app::testing::kitClass;
using app::testing::at;
using app::testing::card;
using app::testing::checkItems;
using app::testing::click;
using app::testing::count;
using app::testing::heading;
using app::testing::rowsAfter;
using app::testing::sampleItems;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;

TEST(PellixNumbers, AddClampedHoldsAtTheLimits) {
  const int64_t max = std::numeric_limits<int64_t>::max(), min = std::numeric_limits<int64_t>::min();
  // Each row is a, b and the wanted sum. At a limit, a step outwards stays put while a step
  // inwards still moves, as in max + -1 = max - 1. The last row is exact without clamping:
  // operands of opposite sign cannot overflow, so min + max is -1.
  const int64_t cases[][3] = {{2, -1, 1}, {-1, 1, 0}, {max, 1, max}, {min, -1, min}, {max, -1, max - 1}, {min, max, -1}};
  for (const auto& c : cases) EXPECT_EQ(addClamped(c[0], c[1]), c[2]) << c[0] << " + " << c[1];
}

TEST(PellixHome, ServerMarkupShowsBothCountersAtZero) {
  const std::string html = render("/").first;
  // The pattern ends at the opening of the first button, so the label, the badge and its "0" are
  // pinned here while the button classes are left to SampleComponentsCarryTheirSettings.
  const std::string counter =
      "<div class=\"counter flex items-center gap-3 rounded-default border border-neutral-200 bg-white px-4 py-3 shadow-xs\">"
      "<span class=\"font-medium text-neutral-700\">LABEL: </span>"
      "<strong class=\"badge inline-flex min-w-8 items-center justify-center rounded-full bg-primary px-2.5 py-0.5 text-sm font-semibold text-white\">0</strong>"
      "<div class=\"ml-auto flex gap-1\"><button ";
  for (const char* label : {"Apples", "Bananas"}) {
    // LABEL occurs once in the pattern. The label is used as a regex replacement format, so one
    // containing "$" would not be inserted literally.
    EXPECT_NE(html.find(std::regex_replace(counter, std::regex("LABEL"), label)), std::string::npos) << label;
  }
  // One pair of buttons per counter. An exact count also fails if another component on the page,
  // or in the layout around it, gains a button with the same text.
  EXPECT_EQ(count(html, ">−</button>"), 2);  // U+2212, not a hyphen
  EXPECT_EQ(count(html, ">+</button>"), 2);
  EXPECT_NE(html.find("<span>Combined total: </span><strong class=\"font-semibold\">0</strong>"), std::string::npos);
  for (const char* item : {">Primary</button>", ">Green</button>", ">Danger</button>", "Small</button>", ">active</span>",
                           ">pending</span>", "Dark mode", "Just a demo toggle", "webui kit"}) {
    EXPECT_NE(html.find(item), std::string::npos) << item;
  }
}

TEST(PellixHome, CountersAreIndependentAndTheTotalFollows) {
  // The constructor runs once and its signals live on in the returned function, so each later
  // home() shows the state the earlier clicks left. Calling HomePage again would start from zero.
  PageRender home = HomePage(at("/"));
  // Relies on the page having exactly three strong elements, with the total after the two badges.
  // A fourth one would lengthen the list and fail every comparison below.
  auto badges = [&](const Node& tree) {
    auto strong = app::testing::find(tree, [](const vorn::vdom::VNode& n) { return n.Tag == "strong"; });
    std::vector<std::string> out;
    for (const Node& s : strong) out.push_back(app::testing::text(s));
    return out;  // Apples, Bananas, total
  };
  struct Step {
    const char* button;
    size_t which;  // 0 Apples, 1 Bananas
    std::vector<std::string> want;
  };
  // State carries over from row to row, so the order matters. The first click takes Apples to -1,
  // which shows that counts have no floor at zero; the next takes Bananas to 1, and the total
  // becomes -1 + 1 = 0.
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
    // Both counters use the same button texts, so the index picks between them. The tree is
    // rendered anew for the click and again for the check, since a tree already built does not
    // show later signal values.
    click(home(), s.button, s.which);
    EXPECT_EQ(badges(home()), s.want) << s.button << " on counter " << s.which;
  }
  // The sampler's buttons do nothing; the toggle changes only itself.
  const std::string before = RenderHTML(home());
  for (const char* label : {"Primary", "Green", "Danger"}) {
    auto b = app::testing::withText(home(), "button", label);
    // Must stop the test on failure, because b[0] is read next.
    ASSERT_EQ(b.size(), 1u) << label;
    EXPECT_TRUE(b[0]->Events.empty()) << label;
  }
  // The counters' buttons have click handlers too; asking for a role attribute as well singles out
  // the toggle.
  auto toggles = app::testing::find(home(), [](const vorn::vdom::VNode& n) { return n.Events.count("click") && n.Attrs.count("role"); });
  ASSERT_FALSE(toggles.empty());
  app::testing::fire(toggles[0], "click");
  const std::string after = RenderHTML(home());
  EXPECT_NE(after, before);
  // Looks the toggle up in a new render instead of reusing toggles[0], so the second click goes to
  // the handler of the tree as it stands after the first.
  app::testing::fire(app::testing::find(home(), [](const vorn::vdom::VNode& n) { return n.Events.count("click") && n.Attrs.count("role"); })[0],
                     "click");
  // Two clicks cancel out. Comparing the whole page, not just the toggle, also shows that neither
  // counter nor the total moved.
  EXPECT_EQ(RenderHTML(home()), before);
}

TEST(PellixAbout, StaticAndWithoutHandlers) {
  PageRender about = AboutPage(at("/about"));
  const Node tree = about();
  // Two renders of one page instance must agree, which would fail if rendering itself changed
  // something that the page shows.
  EXPECT_EQ(RenderHTML(tree), RenderHTML(about()));
  EXPECT_TRUE(app::testing::find(tree, [](const vorn::vdom::VNode& n) { return !n.Events.empty(); }).empty());
  const std::string html = RenderHTML(tree);
  // rfind with position 0 can match only at the very start, so a result of 0 makes this a prefix
  // test.
  EXPECT_EQ(html.rfind("<div class=\"space-y-6\"><h2 class=\"text-2xl font-semibold tracking-tight text-text-heading\">About</h2>", 0), 0u);
  EXPECT_NE(html.find("<p class=\"text-neutral-600 leading-relaxed\">"), std::string::npos);
  EXPECT_NE(html.find("Neutral + isomorphic"), std::string::npos);
}

// The home and about pages' own frames around the kit's components, as the server writes them.
TEST(PellixPages, Markup) {
  // Renders the page function directly, without Shell, so the string starts and ends with the
  // page's own root element and both ends can be checked.
  const std::string home = RenderHTML(HomePage(at("/"))());
  const std::string homeHead =
      "<div class=\"space-y-8\"><div>" + heading +
      "Home — component composition</h2><p class=\"mt-1 text-neutral-500\">"
      "Two counters; the total is derived across them. Server-rendered, then hydrated.</p></div>"
      "<div class=\"grid gap-3 sm:grid-cols-2\"><div class=\"counter ";
  EXPECT_EQ(home.rfind(homeHead, 0), 0u) << home.substr(0, 400);
  // Runs from the end of the counter grid through the alert into the card's first button, so it
  // fixes the order of the three blocks and that nothing stands between them.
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
  // Stops a few words into the paragraph: the frame is fixed, the rest of the text may change.
  EXPECT_EQ(about.rfind("<div class=\"space-y-6\">" + heading + "About</h2>" + card +
                            "<p class=\"text-neutral-600 leading-relaxed\">Components are ",
                        0),
            0u)
      << about;
  EXPECT_NE(about.find("</p></div><div class=\"p-4 rounded-default shadow-xs border bg-green-50 border-green-200\">"
                       "<h3 class=\"font-semibold mb-2\">Neutral + isomorphic</h3><p class=\"text-sm\">"),
            std::string::npos)
      << about;
}

// The sample components of the home page, and its counters' buttons, each with the colour, size,
// icon and state its place calls for.
TEST(PellixPages, SampleComponentsCarryTheirSettings) {
  const Node home = HomePage(at("/"))();
  auto sampler = rowsAfter(home, "webui kit", "flex flex-wrap items-center gap-2");
  ASSERT_EQ(sampler.size(), 1u);
  // The first column also tells whether a handler is attached: the sampler's buttons are plain
  // "button", while the counters' buttons below are "button with a handler".
  checkItems("home sampler", sampleItems(sampler[0]),
             {{"button", "Primary", btn + primary + "py-2 px-8", ""},
              {"button", "Green", btn + green + "py-2 px-8", ""},
              {"button", "Danger", btn + outline + "text-red-700 py-2 px-8", ""},
              {"button", "Small", btn + neutral + "py-1 px-3", "14"},
              {"span", "active", badge + "text-white bg-green-700", ""},
              {"span", "pending", badge + "rounded-full text-white bg-amber-700", ""}});

  // The counters' buttons: secondary "−" and primary "+", both small, no icon (the server
  // counter's "+" is green: see server_counter_test.cpp).
  checkItems("counter", sampleItems(app::testing::find(home, [](const vorn::vdom::VNode& n) {
               // The count check comes first so that `at` is not asked for a missing class. Both
               // counters have a row of this class, and [0] takes the first one.
               return n.Attrs.count("class") && n.Attrs.at("class") == "ml-auto flex gap-1";
             })[0]),
             {{"button with a handler", "−", btn + "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 py-1 px-4", ""}, {"button with a handler", "+", btn + primary + "py-1 px-4", ""}});
}

}  // namespace
