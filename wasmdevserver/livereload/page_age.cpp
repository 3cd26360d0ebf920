/*
 * Walks a raw query string one parameter at a time until the first that begins with "age=", whose
 * value alone settles the answer: milliseconds or nullopt.
 */
#include "wasmdevserver/livereload/page_age.hpp"

#include <cstdint>

namespace vorn::wasmdevserver::livereload {

std::optional<std::chrono::milliseconds> pageAge(std::string_view rawQuery) {
  while (!rawQuery.empty()) {
    const size_t amp = rawQuery.find('&');
    const std::string_view param = rawQuery.substr(0, amp);
    // Drops the parameter just taken: "x=1&age=42" leaves "age=42". With no "&" left the rest
    // becomes empty, which ends the loop.
    rawQuery = amp == std::string_view::npos ? std::string_view() : rawQuery.substr(amp + 1);
    constexpr std::string_view kName = "age=";
    if (!param.starts_with(kName)) continue;
    const std::string_view digits = param.substr(kName.size());
    // Nine digits is more than eleven days: enough for any page, and never an overflow.
    if (digits.empty() || digits.size() > 9) return std::nullopt;
    int64_t ms = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return std::nullopt;
      ms = ms * 10 + (c - '0');
    }
    return std::chrono::milliseconds(ms);
  }
  return std::nullopt;
}

}  // namespace vorn::wasmdevserver::livereload
