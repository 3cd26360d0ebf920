// The application's layout: a top bar with the brand and the navigation, and the page below.
//
// A page's directive names its layout (`layout=app`). "app" is AppLayout, also for paths
// without a page; another name, say `layout=docs`, needs its own DocsLayout declared here.
#pragma once

#include <string>

#include "app/deps.hpp"

namespace app {

vorn::vdom::Node AppLayout(Deps d, vorn::vdom::Node content);

// A link inside the application: `href` is a path with an optional query
// ("/items/2?tab=history"). With `d.Navigate` (in the browser, once the client runs) a plain
// click moves there without reloading the document; otherwise the link is followed as usual.
vorn::vdom::Node Link(Deps d, const std::string& href, vorn::vdom::Node child, const std::string& cls = "");

// A navigation item: a Link with the active look when the current path is exactly the link's
// path (its query aside; no prefix matching: "/items" is not active on "/items/2").
vorn::vdom::Node navItem(Deps d, const std::string& href, const std::string& label);

}  // namespace app
