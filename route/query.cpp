/*
 * Splits the raw text into pairs first and decodes each side afterwards, so an escaped %26 or %3D
 * stays inside its name or value.
 */
#include "route/query.hpp"

#include "route/pattern.hpp"

namespace vorn::route {
namespace {

std::string decodeComponent(std::string_view s) {
  // Done before percent decoding, or the "+" that a%2Bb decodes to would become a space too.
  std::string plus(s);
  for (char& c : plus)
    if (c == '+') c = ' ';
  return DecodePercent(plus);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view q) {
  std::vector<std::pair<std::string, std::string>> out;
  while (!q.empty()) {
    size_t amp = q.find('&');
    std::string_view pair = q.substr(0, amp);
    // Without the npos case, npos + 1 would wrap to 0 and the loop would never end.
    q = amp == std::string_view::npos ? std::string_view() : q.substr(amp + 1);
    if (pair.empty()) continue;
    size_t eq = pair.find('=');
    std::string_view value = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
    out.emplace_back(decodeComponent(pair.substr(0, eq)), decodeComponent(value));
  }
  return out;
}

std::string QueryValue(std::string_view rawQuery, std::string_view name) {
  for (auto& [k, v] : ParseQuery(rawQuery))
    if (k == name) return v;
  return std::string();
}

std::pair<std::string_view, std::string_view> SplitLink(std::string_view link) {
  // The fragment goes first, as it may hold a "?". Both results view the caller's text, which must
  // outlive them.
  link = link.substr(0, link.find('#'));
  size_t q = link.find('?');
  if (q == std::string_view::npos) return {link, std::string_view()};
  return {link.substr(0, q), link.substr(q + 1)};
}

}  // namespace vorn::route
