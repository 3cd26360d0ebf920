// The two layouts and their navigation bars.
#pragma once

#include <string>

#include "cmd/examples/pellix/app/deps.hpp"
#include "vdom/mod.hpp"

namespace app {

// The light layout of the public pages: brand, Home and About items, the "Open app →" link,
// the content and a footer.
vorn::vdom::Node PublicLayout(Deps d, vorn::vdom::Node content);

// The dark layout of the application pages: brand, Chart, Server, Data and UI Kit items, Home
// at the right, and the content. No footer.
vorn::vdom::Node AppLayout(Deps d, vorn::vdom::Node content);

// One navigation item: an li holding a link to `path` labelled `label`, with the active look
// when `d.Path()` is exactly `path` (no prefix matching; a query on the link does not count),
// in the dark or light palette.
vorn::vdom::Node navItem(Deps d, const std::string& path, const std::string& label, bool dark);

// The click modifier of an in-app link: with `d.Navigate` set it prevents the default and
// navigates to `path` (which may carry a query, "/items/4?tab=history"); without it the click
// does nothing and the link is followed as usual.
vorn::vdom::Mod navigate(Deps d, std::string path);

}  // namespace app
