// The application's pages: which paths exist, which page, title and layout serve each, and
// which page shows a path that matches none.
//
// `Pages` is defined in routes.gen.cpp, which wasmgen rewrites from the `vorn:page` directives
// above the page constructors on every build. The server renders from it
// (vorn::route::RenderOnServer, server/main.cpp) and the browser client keeps its pages with it
// (vorn::route::ClientPages, wasm/main.cpp).
#pragma once

#include "app/deps.hpp"
#include "route/pages.hpp"

namespace app {

const vorn::route::PageTable& Pages();

}  // namespace app
