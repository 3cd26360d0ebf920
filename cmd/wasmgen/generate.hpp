// The two files wasmgen writes into an application folder, as text.
//
// routes.gen.cpp: the declarations of the page constructors, `StaticPaths`, `RouteLayout`,
// `Routes` (every page constructed, by `order`) and `LayoutFor`, which puts a page into the
// layout its directive names: "app" (and a path without a page) is AppLayout, any other name
// its own function ("public" is PublicLayout), declared by the application's layouts.hpp.
// An application whose pages use path parameters, titles or a not-found page gets instead
// `Pages()`, its vorn::route::PageTable (route/pages.hpp), which its routes.hpp declares.
// server.gen.cpp: in server builds `registerServerComponents`, which registers each server
// component's constructor under its name; in the browser build (`__wasm__`) a stand-in for
// each constructor that reaches the component on the server through "POST /rsc".
//
// `includeDir` is the application folder as the sources include it from the repository root
// ("cmd/examples/pellix/app").
#pragma once

#include <string>

#include "cmd/wasmgen/directive.hpp"

namespace vorn::wasmgen {

std::string RoutesFile(const Directives& d, const std::string& includeDir);
std::string ServerFile(const Directives& d, const std::string& includeDir);

}  // namespace vorn::wasmgen
