// Route patterns: "[METHOD ]/path".
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace vorn::http {

// A parsed pattern. `method` is "" when the pattern takes every method. `subtree` is true when
// the path ends in "/" (it then matches that path and everything below it).
struct pattern {
  std::string method;
  std::string path;
  bool subtree = false;
};

// Parses "GET /api/quotes", "/livereload", "/". The method, when present, is an HTTP token
// separated from the path by spaces; the path starts with "/", is in clean form (no "." or
// ".." elements, no repeated slashes; a trailing slash is allowed) and holds no white space,
// "?", "#", "{" or "}". The error says which rule was broken.
Result<pattern> parsePattern(std::string_view text);

}  // namespace vorn::http
