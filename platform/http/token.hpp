// The token of HTTP (RFC 9110 section 5.6.2): what a method or a header field name is made of.
#pragma once

#include <string_view>

namespace vorn::http {

// True for a tchar: a letter, a digit, or one of !#$%&'*+-.^_`|~
inline bool IsTokenChar(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

// True when `s` is one token: not empty, tchars only.
inline bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

}  // namespace vorn::http
