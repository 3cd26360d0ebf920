/*
 * Asks the caller's predicate about each byte and writes the byte itself or its three-character
 * escape.
 */
#include "platform/text/percent.hpp"

namespace vorn::text {

void AppendPercentEncoded(std::string& out, std::string_view s, bool (*keep)(unsigned char)) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (unsigned char c : s) {
    if (keep(c)) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      // High half first: 0xE9 gives 'E', then '9'.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
}

}  // namespace vorn::text
