// JSON strings with the server's escapes.
//
// The text is made safe to embed anywhere in an HTML document ("<", ">" and "&" never appear
// literally) and in JavaScript source (U+2028 and U+2029 are line terminators there). Bytes that
// are not valid UTF-8 become U+FFFD so that every JSON parser reads the result.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/json/json.hpp"
#include "platform/text/utf8.hpp"

namespace vorn::json {
namespace {

const char hexDigits[] = "0123456789abcdef";

}  // namespace

void AppendString(std::string& out, std::string_view s) {
  // Room for the unescaped text, grown geometrically: libc++'s reserve allocates exactly what is
  // asked, so reserving the bare need on every call would copy the whole buffer once per string
  // when a list of strings is encoded into one buffer.
  const std::size_t need = out.size() + s.size() + 2;
  if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
  out += '"';
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t run = 0;  // start of the bytes not yet copied
  std::size_t i = 0;
  auto flush = [&](std::size_t upTo) { out.append(s.data() + run, upTo - run); };
  while (i < n) {
    const unsigned char c = p[i];
    if (c >= 0x80) {
      const std::size_t len = text::DecodeUTF8(s.substr(i)).size;
      if (len == 0) {
        flush(i);
        out += "\\ufffd";
        run = ++i;
        continue;
      }
      // U+2028 and U+2029 are E2 80 A8 and E2 80 A9.
      if (len == 3 && c == 0xE2 && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9)) {
        flush(i);
        out += p[i + 2] == 0xA8 ? "\\u2028" : "\\u2029";
        i += 3;
        run = i;
        continue;
      }
      i += len;
      continue;
    }
    const char* rep = nullptr;
    switch (c) {
      case '"': rep = "\\\""; break;
      case '\\': rep = "\\\\"; break;
      case '\b': rep = "\\b"; break;
      case '\f': rep = "\\f"; break;
      case '\n': rep = "\\n"; break;
      case '\r': rep = "\\r"; break;
      case '\t': rep = "\\t"; break;
      case '<': rep = "\\u003c"; break;
      case '>': rep = "\\u003e"; break;
      case '&': rep = "\\u0026"; break;
      default: break;
    }
    if (rep == nullptr && c >= 0x20) {
      ++i;
      continue;
    }
    flush(i);
    if (rep != nullptr) {
      out += rep;
    } else {
      const char esc[6] = {'\\', 'u', '0', '0', hexDigits[c >> 4], hexDigits[c & 0xF]};
      out.append(esc, 6);
    }
    run = ++i;
  }
  flush(n);
  out += '"';
}

std::string String(std::string_view s) {
  std::string out;
  AppendString(out, s);
  return out;
}

namespace internal {

void appendValidUTF8(std::string& out, std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t run = 0;
  std::size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    const std::size_t len = text::DecodeUTF8(s.substr(i)).size;
    if (len != 0) {
      i += len;
      continue;
    }
    out.append(s.data() + run, i - run);
    out += "\xEF\xBF\xBD";
    run = ++i;
  }
  out.append(s.data() + run, n - run);
}

}  // namespace internal
}  // namespace vorn::json
