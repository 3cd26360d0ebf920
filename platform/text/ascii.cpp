/*
 * Folds and compares byte by byte through the header's single-character fold, without a temporary
 * copy for comparisons. Trim returns a view into the caller's bytes, valid only while they live.
 */
#include "platform/text/ascii.hpp"

namespace vorn::text {

std::string ToLowerASCII(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = ToLowerASCII(c);
  return out;
}

bool EqualFoldASCII(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (ToLowerASCII(a[i]) != ToLowerASCII(b[i])) return false;
  }
  return true;
}

bool HasPrefixFoldASCII(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && EqualFoldASCII(s.substr(0, prefix.size()), prefix);
}

std::string_view Trim(std::string_view s, std::string_view cutset) {
  size_t b = s.find_first_not_of(cutset);
  // Empty, or nothing but cutset bytes.
  if (b == std::string_view::npos) return s.substr(s.size());
  size_t e = s.find_last_not_of(cutset);
  // For "  a b " b is 2 and e is 4, so 3 bytes remain.
  return s.substr(b, e - b + 1);
}

}  // namespace vorn::text
