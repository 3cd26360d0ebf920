// What every page and layout receives, and the shapes of pages.
//
// A page constructor takes a `Deps`, makes the page's state (its signals) once, and returns the
// page's render function, which captures that state and builds a fresh tree on every call.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "vdom/vnode.hpp"

namespace app {

// The two callbacks a page is given. Passed by value.
struct Deps {
  // The current path ("/").
  std::function<std::string()> Path;
  // Moves to another path without reloading the document. The browser client sets it; on the
  // server it stays empty and links are followed as ordinary links.
  std::function<void(const std::string&)> Navigate;
};

// A page's (or any stateful component's) render function.
using PageRender = std::function<vorn::vdom::Node()>;

// The route table: page render function by path.
using RouteTable = std::map<std::string, PageRender>;

}  // namespace app
