#include "wasmdevserver/origin.hpp"

#include <cctype>

namespace vorn::wasmdevserver {

namespace {

bool equalFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

bool sameOrigin(std::string_view origin, std::string_view host) {
  size_t sep = origin.find("://");
  if (sep == std::string_view::npos || sep == 0) return false;
  std::string_view authority = origin.substr(sep + 3);
  // An Origin carries no path; should a client add one anyway, it plays no part.
  authority = authority.substr(0, authority.find('/'));
  // Both headers omit the port exactly when it is the scheme's default, so the texts compare
  // directly. An empty authority never matches, not even an empty Host.
  return !authority.empty() && equalFold(authority, host);
}

}  // namespace vorn::wasmdevserver
