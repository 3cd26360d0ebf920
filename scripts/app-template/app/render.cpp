#include "app/render.hpp"

#include "app/routes.hpp"

namespace app {

std::pair<std::string, bool> render(const std::string& path) {
  if (StaticPaths().count(path) == 0) return {std::string(), false};
  Deps d;
  d.Path = [path] { return path; };
  // Navigate stays empty: server-rendered links are plain links until the client takes over.
  RouteTable routes = Routes(d);
  return {vorn::vdom::RenderHTML(Shell(d, routes)), true};
}

}  // namespace app
