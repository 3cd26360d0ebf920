// The address bar: the current path and query, moves between addresses without reloading the
// document, and the document's title.
//
// `Navigate` pushes a history entry and re-renders; the back and forward buttons re-render
// with the address they restore. Pages read the address through `CurrentPath` and
// `CurrentQuery` (the client's `Deps::Path` and `Deps::RawQuery`).
#pragma once

#include <string>

namespace vorn::wasmruntime {

// The location's path ("/about"), still percent-encoded, as of the last navigation or history
// move.
const std::string& CurrentPath();

// The location's query without the "?" ("tab=history"; "" for none), likewise.
const std::string& CurrentQuery();

// Moves to a path with an optional query ("/items/4?tab=history"): a new history entry (none
// when that is the current address), scroll to the top, and a render on the next frame. When
// the path changed, focus is then on the new page's main content and the page is announced.
void Navigate(const std::string& link);

// Shows `title` as the document's title; "" gives the document back its own. Cheap to call
// after every render: the document changes only when the title does.
void SetTitle(const std::string& title);

// The browser moved through its history (the export vorn_popstate): the page is drawn at once;
// focus and announcement as after Navigate.
void onPopState();

}  // namespace vorn::wasmruntime
