// What every page and layout receives, and the shapes of pages.
//
// A page constructor takes a `Deps`, makes the page's state (its signals) once, and returns the
// page's render function, which captures that state and builds a fresh tree on every call.
// `Deps` (route/deps.hpp) gives the current path, its parameters (`d.Param("id")`), its query
// (`d.Query("tab")`) and, in the browser, `Navigate`.
#pragma once

#include "route/deps.hpp"

namespace app {

using Deps = vorn::route::Deps;

// A page's (or any stateful component's) render function.
using PageRender = vorn::route::PageRender;

}  // namespace app
