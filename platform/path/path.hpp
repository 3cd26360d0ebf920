// Lexical operations on slash-separated paths (URL paths and file paths alike).
//
// Nothing here touches the file system: ".." is resolved by removing the element before it,
// never by following links.
#pragma once

#include <string>
#include <string_view>

namespace vorn::path {

// The shortest path equivalent to `p` by purely lexical processing: repeated slashes collapse,
// "." elements go, ".." removes the element before it (and never climbs above a leading "/"),
// a trailing slash goes. The empty path becomes ".".
//   Clean("a//b/./c/..") == "a/b"    Clean("/../x/") == "/x"    Clean("") == "."
std::string Clean(std::string_view p);

// `a` and `b` joined with one "/" and cleaned; an empty argument is ignored, and when both are
// empty the result is "".
//   Join("./wwwroot", "/app.css") == "wwwroot/app.css"    Join("", "x") == "x"
std::string Join(std::string_view a, std::string_view b);

}  // namespace vorn::path
