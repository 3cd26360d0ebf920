// The server's render hook: the development server calls it for every page request that names
// no file.
#pragma once

#include <string>
#include <utility>

namespace app {

// For a path in StaticPaths (exact, case-sensitive): its page in its layout as an HTML
// fragment, and true. For every other path: "" and false, without building anything; the
// browser client renders those pages itself. Builds the shown page afresh per call (only that
// page: the others' state would be made and dropped unobserved, since a render begins no
// signal collection; inside one it builds the whole route table), and may run on many threads
// at once.
std::pair<std::string, bool> render(const std::string& path);

}  // namespace app
