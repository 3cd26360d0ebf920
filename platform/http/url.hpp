// The request target: splitting it into path and query, and percent-coding of URL paths.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace vorn::http {

// A request target taken apart. `rawPath` and `rawQuery` are as received (no decoding);
// `authority` is set only for the absolute form ("http://host/p").
struct requestTarget {
  std::string rawPath;
  std::string rawQuery;
  std::string authority;
};

// Accepts the origin form ("/p?q"), the absolute form ("http://h/p?q") and "*". Anything
// else, or a control byte anywhere, is an error.
Result<requestTarget> splitTarget(std::string_view target);

// Decodes %XX escapes; "+" stays "+". A "%" not followed by two hex digits is an error.
Result<std::string> unescapePath(std::string_view raw);

// Escapes a decoded path for a Location header: letters, digits, "-._~" and "$&+,/:;=@" stay,
// every other byte becomes %XX (upper-case hex).
std::string escapePath(std::string_view path);

}  // namespace vorn::http
