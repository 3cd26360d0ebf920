#include "cmd/examples/pellix/app/render.hpp"

#include <map>

#include "cmd/examples/pellix/app/chart_page.hpp"
#include "cmd/examples/pellix/app/pages.hpp"
#include "cmd/examples/pellix/app/routes.hpp"
#include "vdom/render_html.hpp"
#include "vdom/signal.hpp"

namespace app {

namespace {

// The constructor of each static path's page, as the route table has it. A render begins no
// collection, so the signals page constructors make here are plain cells that nothing observes
// or numbers: building only the page that is shown gives exactly the markup of the whole route
// table, without constructing the other five pages and their state on every request.
const std::map<std::string, PageRender (*)(Deps)>& staticPages() {
  static const std::map<std::string, PageRender (*)(Deps)> pages = {
      {"/", HomePage},
      {"/about", AboutPage},
      {"/chart", ChartPage},
  };
  return pages;
}

}  // namespace

std::pair<std::string, bool> render(const std::string& path) {
  if (StaticPaths().count(path) == 0) return {std::string(), false};
  Deps d;
  // The tree, and with it every copy of these Deps in its handlers, is gone before this call
  // returns, so the path is referred to rather than copied into each of them.
  d.Path = [p = &path] { return *p; };
  // Navigate stays empty: server-rendered links are plain links until the client takes over.
  RouteTable routes;
  auto page = staticPages().find(path);
  // Inside a collection (nothing renders pages there today) every page's signals would be
  // adopted in route order, so the whole table is built as the route table builds it; a static
  // path missing above is built the same way.
  if (page != staticPages().end() && !vorn::vdom::Collecting()) {
    routes[path] = page->second(d);
  } else {
    routes = Routes(d);
  }
  return {vorn::vdom::RenderHTML(Shell(d, routes)), true};
}

}  // namespace app
