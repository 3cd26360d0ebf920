#include "wasmdevserver/livereload/origin.hpp"

#include <arpa/inet.h>

#include <string>

#include "platform/text/ascii.hpp"

namespace vorn::wasmdevserver::livereload {

namespace {

}  // namespace

bool sameOrigin(std::string_view origin, std::string_view host) {
  size_t sep = origin.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  std::string_view authority = origin.substr(sep + 3);
  // An Origin carries no path; should a client add one anyway, it plays no part.
  authority = authority.substr(0, authority.find('/'));
  // Both headers omit the port exactly when it is the scheme's default, so the texts compare
  // directly. An empty authority never matches, not even an empty Host.
  return !authority.empty() && text::EqualFoldASCII(authority, host);
}

}  // namespace vorn::wasmdevserver::livereload

namespace vorn::wasmdevserver::livereload {

namespace {

// The host part of a Host value: "[::1]:8085" gives "::1", "a.b:80" gives "a.b".
std::string_view hostPart(std::string_view host) {
  if (!host.empty() && host.front() == '[') {
    size_t close = host.find(']');
    return close == std::string_view::npos ? std::string_view() : host.substr(1, close - 1);
  }
  return host.substr(0, host.find(':'));
}

bool ipLiteral(std::string_view h) {
  std::string s(h);
  unsigned char buf[16];
  return ::inet_pton(AF_INET, s.c_str(), buf) == 1 || ::inet_pton(AF_INET6, s.c_str(), buf) == 1;
}

bool endsWithFold(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && text::EqualFoldASCII(s.substr(s.size() - suffix.size()), suffix);
}

}  // namespace

bool trustedHost(std::string_view host, std::string_view listenHost) {
  std::string_view h = hostPart(host);
  if (!h.empty() && h.back() == '.') h.remove_suffix(1);  // "localhost." is localhost
  if (h.empty()) return false;
  if (ipLiteral(h)) return true;
  if (text::EqualFoldASCII(h, "localhost") || endsWithFold(h, ".localhost")) return true;
  std::string_view own = hostPart(listenHost);
  return !own.empty() && text::EqualFoldASCII(h, own);
}

bool webScheme(std::string_view origin) {
  return (origin.size() > 7 && text::EqualFoldASCII(origin.substr(0, 7), "http://")) ||
         (origin.size() > 8 && text::EqualFoldASCII(origin.substr(0, 8), "https://"));
}

}  // namespace vorn::wasmdevserver::livereload
