#include "cmd/examples/pellix/app/routes.hpp"

#include <utility>

#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

Node notFound(const std::string& path) {
  return Div(Attr("class", "py-10"),
             H2(Attr("class", "text-xl font-semibold text-neutral-800 mb-2"), Text("Page not found")),
             P(Attr("class", "text-neutral-500"), Text("No route matches " + path + ".")));
}

Node Shell(Deps d, const RouteTable& routes) {
  // Read once: the layout and the page must agree on where we are even if Path changes.
  const std::string path = d.Path ? d.Path() : std::string();
  Node content;
  auto it = routes.find(path);
  if (it != routes.end() && it->second) {
    content = it->second();
  } else {
    content = notFound(path);
  }
  return LayoutFor(std::move(d), path, std::move(content));
}

}  // namespace app
