// Double-quoted text with backslash escapes, for values shown in messages and usage texts.
//
// Header-only: the option parser's usage texts and the dev server's messages use it.
//
//   Quote("a\"b\n") == "\"a\\\"b\\n\""     Quote("caf\xc3\xa9") == "\"caf\xc3\xa9\""
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/text/utf8.hpp"

namespace vorn::text {

namespace internal {

// Decodes one UTF-8 sequence at s[i]. Returns its length and sets *rune; an invalid or
// truncated sequence (overlong forms, surrogates, beyond U+10FFFF) yields length 1 and -1.
inline size_t decodeRune(std::string_view s, size_t i, int32_t* rune) {
  const Rune r = DecodeUTF8(s.substr(i));
  if (r.size == 0) {
    *rune = -1;
    return 1;
  }
  *rune = static_cast<int32_t>(r.value);
  return r.size;
}

// Characters shown as they are inside a quoted value. Outside ASCII this keeps every letter,
// mark and symbol and escapes the invisible format and separator characters, which is what a
// reader of an error message needs to see.
inline bool isPrint(int32_t r) {
  if (r < 0x80) return r >= 0x20 && r != 0x7F;
  if (r < 0xA0) return false;   // C1 controls
  if (r == 0xAD) return false;  // soft hyphen
  if (r >= 0x200B && r <= 0x200F) return false;
  if (r >= 0x2028 && r <= 0x202E) return false;
  if (r >= 0x2060 && r <= 0x206F) return false;
  if (r == 0xFEFF) return false;
  if (r >= 0xFFF9 && r <= 0xFFFB) return false;
  if ((r & 0xFFFE) == 0xFFFE) return false;        // non-characters U+xxFFFE, U+xxFFFF
  if (r >= 0xE000 && r <= 0xF8FF) return false;    // private use
  if (r >= 0xE0000 && r <= 0xE007F) return false;  // tag characters
  if (r >= 0xF0000) return false;                  // supplementary private use
  return true;
}

inline void appendHex(std::string& out, const char* prefix, uint32_t v, int digits) {
  char buf[16];
  snprintf(buf, sizeof buf, "%s%0*x", prefix, digits, v);
  out += buf;
}

}  // namespace internal

// `s` in double quotes. Quotes and backslashes get a backslash; \a \b \f \n \r \t \v are
// written so; other control characters and bytes that are not UTF-8 as \xNN; invisible format
// and separator characters as \uNNNN or \UNNNNNNNN; everything else, including non-ASCII
// letters and symbols, as it is.
inline std::string Quote(std::string_view s) {
  std::string out = "\"";
  for (size_t i = 0; i < s.size();) {
    int32_t r;
    size_t n = internal::decodeRune(s, i, &r);
    if (r < 0) {
      internal::appendHex(out, "\\x", static_cast<unsigned char>(s[i]), 2);
      i += n;
      continue;
    }
    if (r == '"' || r == '\\') {
      out += '\\';
      out += static_cast<char>(r);
    } else if (internal::isPrint(r)) {
      out.append(s.substr(i, n));
    } else {
      switch (r) {
        case '\a': out += "\\a"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\v': out += "\\v"; break;
        default:
          if (r < 0x20 || r == 0x7F) {
            internal::appendHex(out, "\\x", static_cast<uint32_t>(r), 2);
          } else if (r < 0x10000) {
            internal::appendHex(out, "\\u", static_cast<uint32_t>(r), 4);
          } else {
            internal::appendHex(out, "\\U", static_cast<uint32_t>(r), 8);
          }
      }
    }
    i += n;
  }
  out += '"';
  return out;
}

}  // namespace vorn::text
