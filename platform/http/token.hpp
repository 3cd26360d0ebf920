// The token of HTTP (RFC 9110 section 5.6.2): what a method or a header field name is made of.
#pragma once

#include <string_view>

namespace vorn::http {

namespace internal {

// tchar by byte: every response header name is checked, so a lookup rather than a search of
// the punctuation list per byte.
struct tokenChars {
  bool of[256] = {};
  constexpr tokenChars() {
    for (int c = 'a'; c <= 'z'; ++c) of[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) of[c] = true;
    for (int c = '0'; c <= '9'; ++c) of[c] = true;
    for (unsigned char c : std::string_view("!#$%&'*+-.^_`|~")) of[c] = true;
  }
};
inline constexpr tokenChars kTokenChars;

}  // namespace internal

// True for a tchar: a letter, a digit, or one of !#$%&'*+-.^_`|~
inline bool IsTokenChar(unsigned char c) { return internal::kTokenChars.of[c]; }

// True when `s` is one token: not empty, tchars only.
inline bool IsToken(std::string_view s) {
  if (s.empty()) return false;
  for (unsigned char c : s) {
    if (!IsTokenChar(c)) return false;
  }
  return true;
}

}  // namespace vorn::http
