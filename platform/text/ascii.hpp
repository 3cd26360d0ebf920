// ASCII case folding and trimming.
//
// Protocol text (header names, schemes, hosts, tags, file extensions) is case-insensitive in
// ASCII only. These functions fold exactly 'A'..'Z' and nothing else, whatever the locale:
// std::tolower consults the C locale, which a program may change, and would then fold bytes
// of UTF-8 sequences too.
//
//   text::EqualFoldASCII("Content-Length", "content-length");  // true
//   text::Trim("  a b \t", " \t");                             // "a b"
#pragma once

#include <string>
#include <string_view>

namespace vorn::text {

// The white space of the C locale's isspace: space, \t, \n, \v, \f and \r.
inline constexpr std::string_view kASCIISpace = " \t\n\v\f\r";

// `c` with 'A'..'Z' mapped to 'a'..'z'; every other byte as it is.
constexpr char ToLowerASCII(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

// `s` with 'A'..'Z' mapped to 'a'..'z'.
std::string ToLowerASCII(std::string_view s);

// Whether `a` and `b` are equal once 'A'..'Z' are folded to lower case.
bool EqualFoldASCII(std::string_view a, std::string_view b);

// Whether `s` starts with `prefix`, 'A'..'Z' folded on both sides.
bool HasPrefixFoldASCII(std::string_view s, std::string_view prefix);

// `s` without the leading and trailing bytes that occur in `cutset`.
std::string_view Trim(std::string_view s, std::string_view cutset);
// s without the optional white space of HTTP (spaces and tabs, RFC 9110 section 5.6.3) at
// either end.
inline std::string_view TrimOWS(std::string_view s) { return Trim(s, " \t"); }

}  // namespace vorn::text
