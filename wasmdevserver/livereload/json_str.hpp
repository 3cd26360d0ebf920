// JSON string literals for the live-reload messages.
#pragma once

#include <string>
#include <string_view>

namespace vorn::wasmdevserver::livereload {

// `s` as a JSON string, quotes included, with the server's escapes: \" and \\; \b \f \n \r \t;
// other control characters as \u00xx (lower-case hex); "<" ">" "&" as \u003c \u003e \u0026;
// U+2028 and U+2029 escaped; each byte that is not valid UTF-8 as \ufffd.
// Safe to embed anywhere in HTML or a script, and any JSON parser reads it back unchanged
// apart from the replaced invalid bytes.
//   jsonStr("a\"<b>") == "\"a\\\"\\u003cb\\u003e\""
std::string jsonStr(std::string_view s);

}  // namespace vorn::wasmdevserver::livereload
