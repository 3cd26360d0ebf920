// Text that lies in the program's own read-only image (string literals, constant tables): it
// never changes and lives as long as the program, so a node may refer to it where it is rather
// than copy it, and what a scan of it found stays true.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/text/internal/html_scan.hpp"

namespace vorn::vdom::internal {

// The span of the program's read-only load segments, found as the program starts. Empty
// before that, where the image cannot be read (the browser build), and when a writable segment
// lies inside the span: then no text counts as static and callers copy as usual.
struct imageSpan {
  std::uintptr_t lo = 0, hi = 0;
};
extern imageSpan programImage;

// Whether all of s lies in a read-only part of the program's own image.
inline bool InStaticImage(std::string_view s) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(s.data());
  return at - programImage.lo < programImage.hi - programImage.lo && s.size() <= programImage.hi - at;
}

// What scans of static text found, by address and length: direct-mapped, since a page's
// literals sit close together and neighbouring addresses take neighbouring slots. A slot taken
// by other text is scanned again and taken over. Zeroed, it remembers nothing.
struct escapeMemo {
  struct slot {
    const char* p;
    uint32_t n;
    uint32_t escapeFree;
  };
  static constexpr std::size_t slots = 512;
  slot at[slots];
};

// Whether static text s holds none of the bytes HTML escapes, scanned once per slot.
inline bool StaticTextEscapeFree(escapeMemo& memo, std::string_view s) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(s.data());
  escapeMemo::slot& r = memo.at[((at >> 4) ^ (at >> 13)) & (escapeMemo::slots - 1)];
  if (r.p == s.data() && r.n == s.size()) return r.escapeFree != 0;
  const bool clean = text::internal::FindHTMLSpecial(s.data(), s.data() + s.size()) == s.data() + s.size();
  r = escapeMemo::slot{s.data(), static_cast<uint32_t>(s.size()), clean ? 1u : 0u};
  return clean;
}

}  // namespace vorn::vdom::internal
