/*
 * Takes a request target apart while it is still raw, and converts paths to and from
 * percent-escaped form. splitTarget cuts at the first raw "?", so a "%3F" stays in rawPath and
 * turns into a question mark only if unescapePath is run on that path afterwards. Splitting after
 * decoding would mistake it for the start of the query.
 */
#include "platform/http/url.hpp"

#include "platform/text/ascii.hpp"
#include "platform/text/percent.hpp"

namespace vorn::http {

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool keepInPath(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  switch (c) {
    case '-':
    case '_':
    case '.':
    case '~':
    case '$':
    case '&':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

}  // namespace

Result<requestTarget> splitTarget(std::string_view target) {
  for (unsigned char c : target) {
    // Control bytes and spaces never belong in a target; letting them through would let a
    // decoded path smuggle line breaks into logs or headers.
    if (c < 0x21 || c == 0x7f) return vorn::Error::New("invalid control character in URL");
  }
  requestTarget out;
  if (target == "*") {
    out.rawPath = "*";
    return out;
  }
  std::string_view rest = target;
  if (text::HasPrefixFoldASCII(rest, "http://") || text::HasPrefixFoldASCII(rest, "https://")) {
    rest.remove_prefix(rest.find("//") + 2);
    size_t slash = rest.find_first_of("/?");
    out.authority = std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view("/") : rest.substr(slash);
    if (!rest.empty() && rest.front() == '?') {
      out.rawPath = "/";
      out.rawQuery = std::string(rest.substr(1));
      return out;
    }
  }
  if (rest.empty() || rest.front() != '/') return vorn::Error::New("invalid request target");
  size_t q = rest.find('?');
  out.rawPath = std::string(rest.substr(0, q));
  if (q != std::string_view::npos) out.rawQuery = std::string(rest.substr(q + 1));
  return out;
}

Result<std::string> unescapePath(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] != '%') {
      out.push_back(raw[i]);
      continue;
    }
    // i + 2 is the index of the second digit, so "%4" fails here (2 >= 2) and "%41" passes.
    if (i + 2 >= raw.size()) return vorn::Error::New("invalid URL escape");
    int hi = hexValue(raw[i + 1]);
    int lo = hexValue(raw[i + 2]);
    if (hi < 0 || lo < 0) return vorn::Error::New("invalid URL escape");
    // "%2F" gives 2 * 16 + 15 = 47, a slash.
    out.push_back(static_cast<char>(hi * 16 + lo));
    i += 2;
  }
  return out;
}

std::string escapePath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  text::AppendPercentEncoded(out, path, keepInPath);
  return out;
}

}  // namespace vorn::http
