// UTF-8 decoding, one sequence at a time, in two strictnesses.
//
// `DecodeUTF8` accepts exactly the well-formed sequences of RFC 3629: no overlong forms, no
// surrogates (U+D800..U+DFFF), nothing past U+10FFFF. `DecodeUTF8Loose` rejects only what is
// structurally broken (a stray continuation byte, a short sequence, an overlong form) and
// accepts surrogates and values up to U+1FFFFF; it suits code that only looks for particular
// characters and must step over anything else the way a tolerant reader would.
//
//   text::Rune r = text::DecodeUTF8("\xC3\xA9!");  // r.value == 0xE9, r.size == 2
//   if (r.size == 0) { /* not a well-formed sequence */ }
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorn::text {

// A decoded code point and how many bytes it took; {0, 0} when the bytes do not form one.
struct Rune {
  uint32_t value = 0;
  size_t size = 0;
};

namespace internal {
constexpr Rune decode(std::string_view s, bool strict) {
  if (s.empty()) return {};
  const auto b = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(0);
  if (c < 0x80) return {c, 1};
  size_t n;
  uint32_t v, min;
  if ((c & 0xE0) == 0xC0) {
    n = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, v = c & 0x07, min = 0x10000;
  } else {
    return {};
  }
  if (s.size() < n) return {};
  for (size_t i = 1; i < n; i++) {
    if ((b(i) & 0xC0) != 0x80) return {};
    v = (v << 6) | (b(i) & 0x3F);
  }
  if (v < min) return {};
  if (strict && (v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF))) return {};
  return {v, n};
}
}  // namespace internal

// The well-formed UTF-8 sequence at the start of `s`, or size 0.
constexpr Rune DecodeUTF8(std::string_view s) { return internal::decode(s, true); }

// The structurally sound UTF-8 sequence at the start of `s` (surrogates and values past
// U+10FFFF allowed, overlong forms not), or size 0.
constexpr Rune DecodeUTF8Loose(std::string_view s) { return internal::decode(s, false); }

}  // namespace vorn::text
