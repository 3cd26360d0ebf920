#include <utility>

#include "app/routes.hpp"
#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

Node notFound(const std::string& path) {
  return Div(Attr("class", "py-10"),
             H2(Attr("class", "text-xl font-semibold text-text-heading mb-2"), Text("Page not found")),
             P(Attr("class", "text-text-muted"), Text("No route matches " + path + ".")));
}

Node Shell(Deps d, const RouteTable& routes) {
  // Read once: the layout and the page must agree on where we are.
  const std::string path = d.Path ? d.Path() : std::string();
  auto it = routes.find(path);
  Node content = it != routes.end() && it->second ? it->second() : notFound(path);
  return LayoutFor(std::move(d), path, std::move(content));
}

}  // namespace app
