/*
 * Validates the text of a route pattern and splits it into method, path and subtree flag. Checks
 * run from left to right, and the first broken rule is returned as the error, so a pattern that
 * comes back has passed them all.
 */
#include "platform/http/pattern.hpp"

#include <string>

#include "platform/http/token.hpp"
#include "platform/path/path.hpp"

namespace vorn::http {

Result<pattern> parsePattern(std::string_view text) {
  if (text.empty()) return vorn::Error::New("empty pattern");
  pattern p;
  std::string_view rest = text;
  // Without white space the whole text is taken as the path, so "GET" alone fails the leading
  // slash check below.
  if (size_t sp = rest.find_first_of(" \t"); sp != std::string_view::npos) {
    std::string_view method = rest.substr(0, sp);
    if (method.empty()) return vorn::Error::New("pattern starts with white space");
    if (!IsToken(method)) return vorn::Error::New("invalid method \"" + std::string(method) + "\"");
    p.method = std::string(method);
    rest.remove_prefix(sp);
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
  }
  if (rest.empty() || rest.front() != '/') return vorn::Error::New("path must start with \"/\"");
  for (char c : rest) {
    if (c == ' ' || c == '\t' || c == '?' || c == '#') {
      return vorn::Error::New("path holds white space, \"?\" or \"#\"");
    }
    // Wildcard segments are not supported; refusing them beats silently matching the braces.
    if (c == '{' || c == '}') return vorn::Error::New("path wildcards are not supported");
  }
  p.subtree = rest.back() == '/';
  // The trailing slash is put back before comparing: "/a//b/" becomes "/a/b/", which differs from
  // the input and is suggested in the error.
  std::string clean = path::Clean(rest);
  if (p.subtree && clean != "/") clean.push_back('/');
  // An unclean pattern could never match: the router redirects such request paths first.
  if (clean != rest) return vorn::Error::New("path is not in clean form (want \"" + clean + "\")");
  p.path = std::move(clean);
  return p;
}

}  // namespace vorn::http
