// Page state: every page makes its signals in a fixed order with fixed starting values, and a
// posted snapshot restores each page to exactly the state it names. The browser client carries
// state across a hot swap by this order, so a swapped pair of signals would silently restore the
// wrong control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/chart_page.hpp"
#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/pages.hpp"
#include "cmd/examples/pellix/app/routes.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "vdom/render_html.hpp"
#include "vdom/signal.hpp"

namespace {

using namespace app;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;
using vorn::vdom::VNode;
using Entries = std::vector<std::string>;

using app::testing::at;

// Runs `build` inside a collection restored from `restore`; returns the collection.
std::shared_ptr<vorn::vdom::Collector> collect(const Entries& restore, const std::function<void()>& build) {
  auto c = vorn::vdom::BeginCollect(restore);
  build();
  vorn::vdom::EndCollect();
  return c;
}

const Entries kHome = {"0", "0", "false"};
const Entries kChart = {"[42,17,63,28,55,9,71]"};
const Entries kData = {"[]", "true", "\"\"", R"({"full_name":"","description":"","stargazers_count":0})", "true",
                       "\"\""};
const Entries kKit = {"0", "0", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""};
const Entries kServer = {"0", "[]"};

TEST(PellixState, RouteTableMakesEverySignalInPageOrder) {
  Entries want;
  for (const Entries* page : {&kHome, &kChart, &kData, &kKit, &kServer}) want.insert(want.end(), page->begin(), page->end());
  auto c = collect({}, [] { Routes(at("/")); });
  EXPECT_EQ(c->Snapshot(), want);
}

TEST(PellixState, PostedStateRestoresEachPage) {
  struct Case {
    const char* name;
    std::function<PageRender(Deps)> page;
    Entries restore;
    std::vector<std::string> shown;  // fragments of the restored page's markup
  };
  const Case cases[] = {
      {"home", HomePage, {"5", "-3", "true"}, {">5</strong>", ">-3</strong>", "<strong class=\"font-semibold\">2</strong>", "aria-checked=\"true\""}},
      {"chart", ChartPage, {"[1,2,3,4,5,6,99]"}, {">99</text>"}},
      {"kit",
       KitPage,
       {"2", "2", "false", "\"month\"", "true", "true", "\"Ann\"", "\"ann@example.com\"", "\"free\""},
       {"The activity panel (3 new).", "utility classes, compiled by", "aria-checked=\"false\"", "Example modal",
        ">Sign out</button>", "Live: name=&#34;Ann&#34;  email=&#34;ann@example.com&#34;  plan=&#34;free&#34;"}},
  };
  for (const Case& c : cases) {
    PageRender render;
    auto col = collect(c.restore, [&] { render = c.page(at("/")); });
    EXPECT_EQ(col->Snapshot(), c.restore) << c.name;
    const std::string html = RenderHTML(render());
    for (const std::string& s : c.shown) EXPECT_NE(html.find(s), std::string::npos) << c.name << ": " << s;
  }
  // The kit's restored month is the selected segment, and the open accordion item is the third.
  PageRender kit;
  collect(cases[2].restore, [&] { kit = KitPage(at("/kit")); });
  const Node tree = kit();
  auto selected = app::testing::find(tree, [](const VNode& n) {
    return n.Tag == "button" && n.Attrs.count("class") && n.Attrs.at("class").find("bg-white text-text-heading") != std::string::npos;
  });
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(app::testing::text(selected[0]), "Month");
  EXPECT_EQ(RenderHTML(tree).find("A tiny UI engine"), std::string::npos);
}

}  // namespace
