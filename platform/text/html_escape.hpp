// HTML escaping of text and attribute values.
//
// Exactly five bytes are special: & ' < > " become &amp; &#39; &lt; &gt; &#34;; every other
// byte is copied as it is, so the output is the input when there is nothing to escape. The
// same rules serve element text and quoted attribute values, and they are the virtual DOM's
// (whose serialiser calls the inline scan below, FindHTMLSpecial, on every text and value).
//
//   text::EscapeHTML("a < \"b\"");  // "a &lt; &#34;b&#34;"
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/internal/html_scan.hpp"

namespace vorn::text {

namespace internal {
// For each byte, the index of its entity in `kHTMLEntities` plus one, or 0 when it is copied
// as is.
struct HTMLEscapeTable {
  uint8_t slot[256] = {};
  constexpr HTMLEscapeTable() {
    slot[static_cast<uint8_t>('&')] = 1;
    slot[static_cast<uint8_t>('\'')] = 2;
    slot[static_cast<uint8_t>('<')] = 3;
    slot[static_cast<uint8_t>('>')] = 4;
    slot[static_cast<uint8_t>('"')] = 5;
  }
};
inline constexpr HTMLEscapeTable kHTMLEscapes;
inline constexpr std::string_view kHTMLEntities[6] = {"", "&amp;", "&#39;", "&lt;", "&gt;", "&#34;"};
}  // namespace internal

// The entity that stands for byte `c`, or "" when `c` is copied as is.
inline std::string_view HTMLEntity(char c) {
  return internal::kHTMLEntities[internal::kHTMLEscapes.slot[static_cast<uint8_t>(c)]];
}

// The longest entity.
inline constexpr std::size_t kHTMLEntityMax = 5;

// The first of the five special bytes in [p, end), or end; several bytes at a time.
using internal::FindHTMLSpecial;

// Appends `s` to `out`, escaped.
void AppendHTMLEscaped(std::string& out, std::string_view s);

// `s`, escaped.
std::string EscapeHTML(std::string_view s);

}  // namespace vorn::text
