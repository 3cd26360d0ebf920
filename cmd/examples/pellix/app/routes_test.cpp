// The route frame: the shell puts every route in the layout the table names, and a path off the
// table gets the not-found page with the path escaped.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/routes.hpp"
#include "httputil/background.hpp"
#include "vdom/render_html.hpp"

namespace {

using namespace app;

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

}  // namespace
