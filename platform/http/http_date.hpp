// HTTP-date (RFC 9110 section 5.6.7): the one format servers send and the three they accept.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vorn::http {

// `unixSeconds` as an IMF-fixdate: "Sun, 06 Nov 1994 08:49:37 GMT".
std::string FormatHTTPDate(int64_t unixSeconds);

// Parses an IMF-fixdate, the obsolete RFC 850 form ("Sunday, 06-Nov-94 08:49:37 GMT") or the
// asctime form ("Sun Nov  6 08:49:37 1994"); nullopt when `s` is none of them.
std::optional<int64_t> ParseHTTPDate(std::string_view s);

}  // namespace vorn::http
