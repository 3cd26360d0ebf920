#include "platform/text/html_escape.hpp"

namespace vorn::text {

void AppendHTMLEscaped(std::string& out, std::string_view s) {
  // The bytes between two specials are copied in one go.
  const char* run = s.data();
  const char* end = run + s.size();
  for (;;) {
    const char* q = FindHTMLSpecial(run, end);
    out.append(run, static_cast<size_t>(q - run));
    if (q == end) return;
    out += HTMLEntity(*q);
    run = q + 1;
  }
}

std::string EscapeHTML(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  AppendHTMLEscaped(out, s);
  return out;
}

}  // namespace vorn::text
