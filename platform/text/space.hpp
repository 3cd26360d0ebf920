// Unicode white space at the ends of text.
//
//   text::TrimSpace("\u00a0 flex\u3000")   // "flex"
#pragma once

#include <string_view>

namespace vorn::text {

// `s` without leading and trailing Unicode white space (the White_Space property: ASCII blanks,
// U+0085, U+00A0, U+1680, U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000). Bytes that
// are not UTF-8, and overlong forms of a space, are not white space: trimming stops at them.
// Text typed into editors that insert no-break or ideographic spaces trims like ASCII blanks.
std::string_view TrimSpace(std::string_view s);

}  // namespace vorn::text
