// The server's render hook: the dev server calls it for every page request that names no file.
#pragma once

#include <string>
#include <utility>

namespace app {

// For a path in StaticPaths: its page in its layout as an HTML fragment, and true. For every
// other path: "" and false; the browser client renders those pages itself.
std::pair<std::string, bool> render(const std::string& path);

}  // namespace app
