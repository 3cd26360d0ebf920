// Path patterns of pages: fixed segments, parameters and a final catch-all.
//
//   /items             fixed: matches "/items" only
//   /items/{id}        a parameter: one non-empty segment ("/items/42", not "/items/" or "/items/4/2")
//   /docs/{rest...}    a catch-all, last only: the rest of the path, possibly empty ("/docs/",
//                      "/docs/a/b"), but not "/docs"
//
// A path is matched segment by segment (the text between slashes), each segment
// percent-decoded once before it is compared or taken, so "/items/a%2Fb" gives the id "a/b"
// and "/items/%2541" the id "%41". A "%" without two hex digits after it stands for itself.
// Among patterns that match one path, a fixed segment wins over a parameter and a parameter
// over a catch-all, at the first segment where they differ (`Before` orders them that way).
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::route {

// Parameter values by name, in the pattern's order.
using Params = std::vector<std::pair<std::string, std::string>>;

// The value of parameter `name`, or "" when there is none.
std::string ParamValue(const Params& params, std::string_view name);

struct Segment {
  enum Kind { Fixed,
              Param,
              CatchAll };
  Kind kind = Fixed;
  std::string text;  // the fixed text, or the parameter's name
};

struct Pattern {
  std::string source;  // as written: "/items/{id}"
  std::vector<Segment> segments;
  bool HasParams() const;
};

// Parses a pattern. Errors say what is wrong in words a directive's author can act on:
// a missing leading "/", a brace that is not a whole segment, an empty or non-identifier
// name, a catch-all before the end, a name used twice.
Result<Pattern> ParsePattern(std::string_view source);

// Whether `rawPath` (as in the address bar, still percent-encoded, without the query)
// matches; on a match `params` holds the decoded values.
bool Match(const Pattern& p, std::string_view rawPath, Params& params);

// Whether `a` is tried before `b`: the strict weak order behind "fixed before parameter,
// catch-all last".
bool Before(const Pattern& a, const Pattern& b);

// Whether the two match exactly the same paths (the same shape, whatever the names).
bool SameShape(const Pattern& a, const Pattern& b);

// `s` with each %XX decoded once; a "%" not followed by two hex digits stays as it is.
std::string DecodePercent(std::string_view s);

}  // namespace vorn::route
