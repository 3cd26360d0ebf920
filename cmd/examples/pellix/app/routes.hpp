// The application's frame: which paths exist, which page and layout serve each, and the shell
// that puts the current page into its layout.
//
// The two tables, `Routes` and `LayoutFor` are defined in routes.gen.cpp, which the code
// generator rewrites from the `vorn:page` directives above the page constructors.
#pragma once

#include <map>
#include <set>
#include <string>

#include "cmd/examples/pellix/app/deps.hpp"

namespace app {

// The paths the server renders to HTML: "/", "/about", "/chart". Built on first use, read-only.
const std::set<std::string>& StaticPaths();

// Layout name ("public" or "app") by path, for the six routes. Built on first use, read-only.
const std::map<std::string, std::string>& RouteLayout();

// A new route table: every page constructor called with `d`, in route order, so every page
// (and its state) is built although only one is shown.
RouteTable Routes(Deps d);

// `content` inside the layout `RouteLayout` names for `path`: "public" gives PublicLayout,
// anything else (and a path without an entry) AppLayout.
vorn::vdom::Node LayoutFor(Deps d, const std::string& path, vorn::vdom::Node content);

// The page for the current path (read once from `d.Path`) inside its layout; a path without a
// route shows `notFound` in the app layout.
vorn::vdom::Node Shell(Deps d, const RouteTable& routes);

// The not-found view, naming `path` (escaped like any text).
vorn::vdom::Node notFound(const std::string& path);

}  // namespace app
