// The server's render hook: which paths it renders and in which layout, which it declines, and
// that renders on many threads stay apart.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/routes.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "vdom/render_html.hpp"
#include "vdom/signal.hpp"

namespace {

using namespace app;
using app::testing::count;

// The class of the nav link labelled `label`, or "" when there is none.
std::string navClass(const std::string& html, const std::string& label) {
  std::smatch m;
  const std::regex link("<li><a class=\"([^\"]*)\" href=\"[^\"]*\">" + label + "</a></li>");
  return std::regex_search(html, m, link) ? m[1].str() : "";
}

TEST(PellixRender, StaticPathsInTheirLayout) {
  struct Case {
    std::string path;
    std::string nav;  // the layout's nav class marker
    std::string active;
    std::vector<std::string> inactive;
    std::string content;
  };
  const Case cases[] = {
      {"/", "site-nav", "Home", {"About"}, "Home — component composition"},
      {"/about", "site-nav", "About", {"Home"}, "Neutral + isomorphic"},
      {"/chart", "app-nav", "Chart", {"Server", "Data", "UI Kit", "Home"}, "Weekly values (bar)"},
  };
  for (const Case& c : cases) {
    auto [html, found] = render(c.path);
    ASSERT_TRUE(found) << c.path;
    EXPECT_EQ(count(html, "<nav class=\"" + c.nav + " "), 1) << c.path;
    EXPECT_NE(html.find(c.content), std::string::npos) << c.path;
    EXPECT_EQ(navClass(html, c.active).rfind("active ", 0), 0u) << c.path << " " << c.active;
    for (const std::string& label : c.inactive) {
      const std::string cls = navClass(html, label);
      EXPECT_NE(cls, "") << c.path << " " << label;
      EXPECT_EQ(cls.find("active"), std::string::npos) << c.path << " " << label;
    }
    // Exactly one active item, and only the public layout has a footer.
    EXPECT_EQ(count(html, "class=\"active "), 1) << c.path;
    EXPECT_EQ(count(html, "<footer "), c.nav == "site-nav" ? 1 : 0) << c.path;
    // Links work before the client starts: each carries an href, and no handler leaks out.
    EXPECT_EQ(count(html, "<a "), count(html, "<a class=\"")) << c.path;
    EXPECT_EQ(std::regex_search(html, std::regex("<a (?![^>]*href=\"/)")), false) << c.path;
    EXPECT_EQ(html.find("onclick"), std::string::npos) << c.path;
    EXPECT_EQ(render(c.path).first, html) << c.path << " renders the same markup every time";
  }
}

TEST(PellixRender, DeclinesEveryOtherPath) {
  const std::string paths[] = {
      "/data",
      "/kit",
      "/server",  // client-only routes
      "/nope",
      "/about/",
      "",
      "/ABOUT",  // unknown, trailing slash, empty, wrong case
      "/about?x=1",
      "/about%2F",
      "%2F",  // query and percent-encoding are not decoded here
      "/\xff\xfe",
      std::string("/about\0x", 8),  // not UTF-8, an embedded NUL
      std::string(1 << 20, 'a'),    // very long
      "/" + std::string(100000, '/'),
  };
  for (const std::string& p : paths) {
    auto [html, found] = render(p);
    EXPECT_FALSE(found) << p.substr(0, 40);
    EXPECT_EQ(html, "") << p.substr(0, 40);
  }
}

TEST(PellixRender, NeverJoinsAnotherThreadsCollection) {
  // A server-component request holds a collection open on its thread; page renders on other
  // threads meanwhile must make plain signals that it never adopts.
  auto collector = vorn::vdom::BeginCollect({});
  std::vector<std::thread> threads;
  std::vector<std::string> pages(4);
  for (size_t i = 0; i < pages.size(); i++) {
    threads.emplace_back([&pages, i] { pages[i] = render(i % 2 ? "/" : "/chart").first; });
  }
  for (auto& t : threads) t.join();
  vorn::vdom::EndCollect();
  EXPECT_EQ(collector->size(), 0u);
  for (size_t i = 0; i < pages.size(); i++) EXPECT_EQ(pages[i], render(i % 2 ? "/" : "/chart").first);
}

TEST(PellixRender, ShownPageAloneRendersWhatTheWholeTableRenders) {
  // render builds only the page it shows; inside a collection it builds the whole table, so
  // that the signals are adopted exactly as Routes makes them.
  for (const char* path : {"/", "/about", "/chart"}) {
    const std::string whole = vorn::vdom::RenderHTML(Shell(app::testing::at(path), Routes(app::testing::at(path))));
    EXPECT_EQ(render(path).first, whole) << path;

    auto viaTable = vorn::vdom::BeginCollect({});
    Routes(app::testing::at(path));
    vorn::vdom::EndCollect();
    auto viaRender = vorn::vdom::BeginCollect({});
    EXPECT_EQ(render(path).first, whole) << path << " inside a collection";
    vorn::vdom::EndCollect();
    EXPECT_EQ(viaRender->Snapshot(), viaTable->Snapshot()) << path;
    EXPECT_EQ(viaRender->size(), viaTable->size()) << path;
  }
}

}  // namespace
