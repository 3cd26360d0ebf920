/*
 * Parses path patterns into segments, matches raw paths against them and orders them by
 * precedence. Patterns and paths are cut by the same `split`, so a trailing slash counts as an
 * empty last segment in both. `Match` reports on a single pattern; precedence comes from the
 * caller trying patterns in the order `Before` gives.
 */
#include "route/pattern.hpp"

#include <algorithm>

namespace vorn::route {
namespace {

bool isIdentStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isIdent(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The segments of a rooted path: "/" is one empty segment, "/a/" is "a" and "".
std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  // The path must not be empty here; both callers first check for the leading "/".
  path.remove_prefix(1);
  for (;;) {
    size_t slash = path.find('/');
    out.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return out;
    path.remove_prefix(slash + 1);
  }
}

// Fixed, Param, CatchAll: the order in which they are tried.
int rank(Segment::Kind k) { return static_cast<int>(k); }

}  // namespace

std::string ParamValue(const Params& params, std::string_view name) {
  for (const auto& [k, v] : params)
    if (k == name) return v;
  return std::string();
}

bool Pattern::HasParams() const {
  return std::any_of(segments.begin(), segments.end(), [](const Segment& s) { return s.kind != Segment::Fixed; });
}

std::string DecodePercent(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); i++) {
    int hi = -1, lo = -1;
    // Both digits must lie inside `s`, so the "%" ending "100%" is copied as it is.
    if (s[i] == '%' && i + 2 < s.size()) {
      hi = hexValue(s[i + 1]);
      lo = hexValue(s[i + 2]);
    }
    if (hi >= 0 && lo >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      // Skips the two digits so the output is not decoded again: "%2541" gives "%" and then "41".
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

Result<Pattern> ParsePattern(std::string_view source) {
  if (source.empty() || source.front() != '/') return Error::New("a path must start with \"/\"");
  Pattern p;
  p.source = std::string(source);
  std::vector<std::string_view> parts = split(source);
  for (size_t i = 0; i < parts.size(); i++) {
    std::string_view part = parts[i];
    bool open = part.find('{') != std::string_view::npos, close = part.find('}') != std::string_view::npos;
    // An empty segment has no brace and ends here, so `front()` and `back()` below have a
    // character to read.
    if (!open && !close) {
      p.segments.push_back({Segment::Fixed, std::string(part)});
      continue;
    }
    // The first brace after the opening one must be the last character; "{i{d}}" fails because its
    // second "{" comes sooner.
    if (part.front() != '{' || part.back() != '}' || part.size() < 2 ||
        part.find_first_of("{}", 1) != part.size() - 1)
      return Error::New("a parameter must be a whole segment, as in /items/{id}: \"" + std::string(part) + "\"");
    std::string_view name = part.substr(1, part.size() - 2);
    Segment::Kind kind = Segment::Param;
    if (name.size() >= 3 && name.substr(name.size() - 3) == "...") {
      kind = Segment::CatchAll;
      name.remove_suffix(3);
      if (i + 1 != parts.size())
        return Error::New("a catch-all {" + std::string(name) + "...} must be the last segment");
    }
    // Tested after the dots are removed, so "{...}" is refused as well as "{}".
    if (name.empty()) return Error::New("a parameter needs a name, as in {id}");
    if (!isIdentStart(name.front()) || !std::all_of(name.begin(), name.end(), isIdent))
      return Error::New("a parameter name must be an identifier: \"" + std::string(name) + "\"");
    for (const auto& s : p.segments)
      if (s.kind != Segment::Fixed && s.text == name)
        return Error::New("parameter name \"" + std::string(name) + "\" is used twice");
    p.segments.push_back({kind, std::string(name)});
  }
  return p;
}

bool Match(const Pattern& p, std::string_view rawPath, Params& params) {
  // Values are gathered in `found` and handed over only on success, so a failed match leaves
  // `params` empty.
  params.clear();
  if (rawPath.empty() || rawPath.front() != '/') return false;
  std::vector<std::string_view> parts = split(rawPath);
  Params found;
  for (size_t i = 0; i < p.segments.size(); i++) {
    const Segment& s = p.segments[i];
    // "/docs" has one segment and fails here against "/docs/{rest...}", while "/docs/" has an
    // empty second one and matches with rest "".
    if (i >= parts.size()) return false;
    if (s.kind == Segment::CatchAll) {
      std::string rest;
      for (size_t j = i; j < parts.size(); j++) {
        if (j > i) rest += '/';
        // Decoded piece by piece and rejoined, so "a%2Fb/c" becomes "a/b/c" and the encoded slash
        // can no longer be told apart.
        rest += DecodePercent(parts[j]);
      }
      found.emplace_back(s.text, std::move(rest));
      params = std::move(found);
      return true;
    }
    // Decoding after the split keeps an encoded slash within its segment.
    std::string value = DecodePercent(parts[i]);
    if (s.kind == Segment::Fixed) {
      if (value != s.text) return false;
    } else {
      if (value.empty()) return false;
      found.emplace_back(s.text, std::move(value));
    }
  }
  // Refuses longer paths: "/items/42/" has three segments against the two of "/items/{id}".
  if (parts.size() != p.segments.size()) return false;
  params = std::move(found);
  return true;
}

// Parameter names are not compared, so "/users/{id}" and "/users/{name}" tie, which `SameShape`
// relies on. Fixed texts are compared so that different ones do not tie. When one pattern is the
// start of the other, the shorter comes first.
bool Before(const Pattern& a, const Pattern& b) {
  size_t n = std::min(a.segments.size(), b.segments.size());
  for (size_t i = 0; i < n; i++) {
    const Segment &x = a.segments[i], &y = b.segments[i];
    if (rank(x.kind) != rank(y.kind)) return rank(x.kind) < rank(y.kind);
    if (x.kind == Segment::Fixed && x.text != y.text) return x.text < y.text;
  }
  return a.segments.size() < b.segments.size();
}

bool SameShape(const Pattern& a, const Pattern& b) { return !Before(a, b) && !Before(b, a); }

}  // namespace vorn::route
