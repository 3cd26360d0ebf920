#include "platform/text/space.hpp"

#include <cstddef>
#include <cstdint>

#include "platform/text/utf8.hpp"

namespace vorn::text {
namespace {

// Unicode's White_Space property.
bool isSpaceRune(uint32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

// Decodes the UTF-8 sequence that starts at s[i]; returns its length, or 0 when the bytes there
// are not one (such bytes are never white space, so trimming stops at them). Overlong forms
// ("\xC0\xA0" for a space) are not one and must not be trimmed.
size_t runeAt(std::string_view s, size_t i, uint32_t& r) {
  const Rune rune = DecodeUTF8Loose(s.substr(i));
  r = rune.value;
  return rune.size;
}

// The length of the white-space rune that ends s, or 0.
size_t trailingSpace(std::string_view s) {
  // A rune is at most four bytes; try each possible start of the last one.
  for (size_t n = 1; n <= 4 && n <= s.size(); ++n) {
    size_t i = s.size() - n;
    if ((static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) continue;
    uint32_t r = 0;
    return runeAt(s, i, r) == n && isSpaceRune(r) ? n : 0;
  }
  return 0;
}

// A printable ASCII byte: never white space, and never part of a longer rune.
inline bool plainByte(char c) { return c > ' ' && c < 0x7F; }

// Whether `s` starts and ends with such a byte, so that trimming leaves it as it is: most text
// (class strings nearly always) returns here.
inline bool nothingToTrim(std::string_view s) { return !s.empty() && plainByte(s.front()) && plainByte(s.back()); }

}  // namespace

std::string_view TrimSpace(std::string_view s) {
  if (nothingToTrim(s)) return s;
  while (!s.empty()) {
    uint32_t r = 0;
    size_t n = runeAt(s, 0, r);
    if (n == 0 || !isSpaceRune(r)) break;
    s.remove_prefix(n);
  }
  while (!s.empty()) {
    size_t n = trailingSpace(s);
    if (n == 0) break;
    s.remove_suffix(n);
  }
  return s;
}

}  // namespace vorn::text
