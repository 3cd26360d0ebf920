// What every page, layout and navigation item receives, and the shapes of pages.
//
// A page constructor takes a `Deps`, makes the page's state (its signals) once, and returns the
// page's render function, which captures that state and builds a fresh tree on every call.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "route/deps.hpp"
#include "vdom/vnode.hpp"

namespace app {

// The callbacks a page is given, passed by value: `Path`, the current path ("/about"), and
// `Navigate`, which moves to another path without reloading the document (the browser client
// sets it; on the server it stays empty and links are followed as ordinary links). The
// framework's Deps also carries the query and path parameters, which this application's fixed
// paths do not use.
using Deps = vorn::route::Deps;

// A page's (or any stateful component's) render function.
using PageRender = std::function<vorn::vdom::Node()>;

// The route table: page render function by path.
using RouteTable = std::map<std::string, PageRender>;

}  // namespace app
