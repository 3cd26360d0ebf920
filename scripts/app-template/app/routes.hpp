// The application's frame: which paths exist, which page and layout serve each, and the shell
// that puts the current page into its layout.
//
// The two tables, `Routes` and `LayoutFor` are defined in routes.gen.cpp, which wasmgen rewrites
// from the `vorn:page` directives above the page constructors on every build.
#pragma once

#include <map>
#include <set>
#include <string>

#include "app/deps.hpp"

namespace app {

// The paths the server renders to HTML (pages marked `static`).
const std::set<std::string>& StaticPaths();

// Layout name by path.
const std::map<std::string, std::string>& RouteLayout();

// A new route table: every page constructor called with `d`, in route order.
RouteTable Routes(Deps d);

// `content` inside the layout `RouteLayout` names for `path` ("app": AppLayout).
vorn::vdom::Node LayoutFor(Deps d, const std::string& path, vorn::vdom::Node content);

// The page for the current path (read once from `d.Path`) inside its layout; a path without a
// route shows `notFound`.
vorn::vdom::Node Shell(Deps d, const RouteTable& routes);

// The not-found view, naming `path`.
vorn::vdom::Node notFound(const std::string& path);

}  // namespace app
