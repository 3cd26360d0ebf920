#include "platform/text/html_escape.hpp"

namespace vorn::text {

void AppendHTMLEscaped(std::string& out, std::string_view s) {
  // The bytes between two specials are copied in one go.
  size_t run = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const std::string_view entity = HTMLEntity(s[i]);
    if (entity.empty()) continue;
    out.append(s.data() + run, i - run);
    out += entity;
    run = i + 1;
  }
  out.append(s.data() + run, s.size() - run);
}

std::string EscapeHTML(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendHTMLEscaped(out, s);
  return out;
}

}  // namespace vorn::text
