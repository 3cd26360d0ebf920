// The route frame: the render hook, the shell, both layouts and in-app navigation.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "cmd/examples/pellix/app/layouts.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/routes.hpp"
#include "cmd/examples/pellix/app/testtree.hpp"
#include "httputil/background.hpp"
#include "vdom/signal.hpp"

namespace {

using namespace app;
using vorn::vdom::Node;

int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
  return n;
}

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

TEST(PellixRender, PublicLayoutMarkup) {
  const std::string html = render("/about").first;
  EXPECT_EQ(html.rfind("<div><nav class=\"site-nav sticky top-0 z-10 border-b border-neutral-200 bg-white\">"
                       "<div class=\"mx-auto flex max-w-5xl items-center gap-2 px-4 py-3\">"
                       "<a class=\"text-lg font-semibold tracking-tight text-text-heading no-underline\" href=\"/\">orvik</a>"
                       "<ul class=\"ml-auto flex items-center gap-1\">"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-600 hover:bg-neutral-100 hover:text-neutral-900 no-underline\" href=\"/\">Home</a></li>"
                       "<li><a class=\"active rounded-default px-3 py-1.5 text-sm font-medium bg-neutral-100 text-neutral-900 no-underline\" href=\"/about\">About</a></li>"
                       "<li class=\"ml-2\"><a class=\"inline-flex items-center gap-1 rounded-default bg-primary px-3 py-1.5 text-sm font-medium text-white no-underline hover:bg-primary-hover\" href=\"/chart\">Open app →</a></li>"
                       "</ul></div></nav><main class=\"mx-auto max-w-5xl px-4 py-8\">",
                       0),
            0u)
      << html;
  EXPECT_NE(html.find("</div><footer class=\"mt-12 border-t border-neutral-200 pt-4 text-sm text-neutral-400\">orvik — "),
            std::string::npos);
  EXPECT_TRUE(html.ends_with("</footer></main></div>"));
}

TEST(PellixRender, AppLayoutMarkup) {
  const std::string html = render("/chart").first;
  EXPECT_EQ(html.rfind("<div class=\"min-h-screen\"><nav class=\"app-nav border-b border-neutral-800 bg-neutral-900\">"
                       "<div class=\"mx-auto flex max-w-5xl items-center gap-2 px-4 py-3\">"
                       "<a class=\"text-lg font-semibold tracking-tight text-text-on-dark no-underline\" href=\"/chart\">orvik · app</a>"
                       "<ul class=\"ml-4 flex items-center gap-1\">"
                       "<li><a class=\"active rounded-default px-3 py-1.5 text-sm font-medium bg-white/10 text-white no-underline\" href=\"/chart\">Chart</a></li>"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/server\">Server</a></li>"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/data\">Data</a></li>"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/kit\">UI Kit</a></li>"
                       "</ul><ul class=\"ml-auto flex items-center\">"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/\">Home</a></li>"
                       "</ul></div></nav><main class=\"mx-auto max-w-5xl px-4 py-8\">",
                       0),
            0u)
      << html;
  EXPECT_TRUE(html.ends_with("</main></div>"));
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

TEST(PellixShell, NotFoundInAppLayoutWithThePathEscaped) {
  const std::string paths[] = {"/nope", "/<script>alert('x')</script>&\"", "/\xff\xfe", std::string(100000, 'x')};
  for (const std::string& p : paths) {
    Deps d;
    d.Path = [p] { return p; };
    const std::string html = vorn::vdom::RenderHTML(Shell(d, Routes(d)));
    EXPECT_EQ(html.rfind("<div class=\"min-h-screen\"><nav class=\"app-nav ", 0), 0u) << p.substr(0, 40);
    EXPECT_NE(html.find("<h2 class=\"text-xl font-semibold text-neutral-800 mb-2\">Page not found</h2>"),
              std::string::npos);
    EXPECT_EQ(html.find("class=\"active "), std::string::npos) << "no nav item is active off the routes";
    std::string escaped = p;
    escaped = std::regex_replace(escaped, std::regex("&"), "&amp;");
    escaped = std::regex_replace(escaped, std::regex("<"), "&lt;");
    escaped = std::regex_replace(escaped, std::regex(">"), "&gt;");
    escaped = std::regex_replace(escaped, std::regex("'"), "&#39;");
    escaped = std::regex_replace(escaped, std::regex("\""), "&#34;");
    EXPECT_NE(html.find("<p class=\"text-neutral-500\">No route matches " + escaped + ".</p>"), std::string::npos)
        << p.substr(0, 40);
    EXPECT_EQ(html.find("<script"), std::string::npos);
  }
}

TEST(PellixShell, EveryRouteInItsLayout) {
  // The shell shows every route, also the ones the server declines, in the layout the table names.
  // The data page starts its fetches when built; on the host their callbacks would land on
  // other threads while this thread renders the page (the server itself never renders it), so
  // its background tasks are held back here, as the browser's event loop would.
  std::vector<vorn::httputil::Task> held;
  auto savedRunner = vorn::httputil::backgroundRunner();
  vorn::httputil::backgroundRunner() = [&held](vorn::httputil::Task t) { held.push_back(std::move(t)); };
  for (const auto& [path, layout] : RouteLayout()) {
    Deps d;
    d.Path = [p = path] { return p; };
    const std::string html = vorn::vdom::RenderHTML(Shell(d, Routes(d)));
    EXPECT_NE(html.find(layout == "public" ? "<nav class=\"site-nav " : "<nav class=\"app-nav "), std::string::npos)
        << path;
    EXPECT_EQ(html.find("Page not found"), std::string::npos) << path;
  }
  vorn::httputil::backgroundRunner() = savedRunner;
  EXPECT_EQ(RouteLayout().size(), 6u);
  EXPECT_EQ(StaticPaths(), (std::set<std::string>{"/", "/about", "/chart"}));
}

TEST(PellixNavigate, FollowsLinksOnlyWithoutNavigate) {
  // Every link in both layouts: without Navigate the default is left alone; with it the click is
  // taken over and goes to the link's own href.
  for (bool withNavigate : {false, true}) {
    std::vector<std::string> went;
    Deps d;
    d.Path = [] { return std::string("/"); };
    if (withNavigate) d.Navigate = [&went](const std::string& p) { went.push_back(p); };
    for (Node layout : {PublicLayout(d, nullptr), AppLayout(d, nullptr)}) {
      auto links = testtree::find(layout, [](const vorn::vdom::VNode& n) { return n.Tag == "a"; });
      ASSERT_FALSE(links.empty());
      for (const Node& a : links) {
        went.clear();
        bool handled = false;
        auto e = testtree::fire(a, "click", "", &handled);
        EXPECT_TRUE(handled) << a->Attrs["href"];
        EXPECT_EQ(e.prevented, withNavigate) << a->Attrs["href"];
        EXPECT_EQ(went, withNavigate ? std::vector<std::string>{a->Attrs["href"]} : std::vector<std::string>{});
      }
    }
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
    const std::string whole = vorn::vdom::RenderHTML(Shell(testtree::at(path), Routes(testtree::at(path))));
    EXPECT_EQ(render(path).first, whole) << path;

    auto viaTable = vorn::vdom::BeginCollect({});
    Routes(testtree::at(path));
    vorn::vdom::EndCollect();
    auto viaRender = vorn::vdom::BeginCollect({});
    EXPECT_EQ(render(path).first, whole) << path << " inside a collection";
    vorn::vdom::EndCollect();
    EXPECT_EQ(viaRender->Snapshot(), viaTable->Snapshot()) << path;
    EXPECT_EQ(viaRender->size(), viaTable->size()) << path;
  }
}

}  // namespace
