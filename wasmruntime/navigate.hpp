// The address bar: the current path and moves between paths without reloading the document.
//
// `Navigate` pushes a history entry and re-renders; the back and forward buttons re-render
// with the path they restore. Pages read the path through `CurrentPath` (the client's
// `Deps::Path`), which answers the browser's location path.
#pragma once

#include <string>

namespace vorn::wasmruntime {

// The location's path ("/about"), as of the last navigation or history move.
const std::string& CurrentPath();

// Moves to path: a new history entry (none when it is the current path), scroll to the top,
// and a render on the next frame.
void Navigate(const std::string& path);

// The browser moved through its history (the export vorn_popstate).
void onPopState();

}  // namespace vorn::wasmruntime
