// The application's layout: a top bar with the brand, and the page below it.
//
// A page's directive names its layout (`layout=app`). "app" is AppLayout, also for paths
// without a page; another name, say `layout=docs`, needs its own DocsLayout declared here.
#pragma once

#include "app/deps.hpp"

namespace app {

vorn::vdom::Node AppLayout(Deps d, vorn::vdom::Node content);

}  // namespace app
