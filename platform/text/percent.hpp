// Percent encoding (RFC 3986 section 2.1): a byte becomes "%" and two upper-case hex digits.
//
//   text::AppendPercentEncoded(out, "/a b", [](unsigned char c) { return c != ' '; });  // "/a%20b"
#pragma once

#include <string>
#include <string_view>

namespace vorn::text {

// Appends `s` to `out`, every byte for which `keep` is false percent-encoded.
void AppendPercentEncoded(std::string& out, std::string_view s, bool (*keep)(unsigned char));

}  // namespace vorn::text
