#include "platform/http/reply.hpp"

#include <string>

#include "platform/http/status.hpp"
#include "platform/path/path.hpp"
#include "platform/text/html_escape.hpp"
#include "platform/text/percent.hpp"

namespace vorn::http {

namespace {

// A Location value must be ASCII; bytes above 0x7f are sent percent-encoded.
std::string hexEscapeNonASCII(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  text::AppendPercentEncoded(out, s, [](unsigned char c) { return c < 0x80; });
  return out;
}

bool hasScheme(std::string_view url) {
  // "scheme:" per RFC 3986: a letter, then letters, digits, "+", "-", "." up to the colon.
  for (size_t i = 0; i < url.size(); ++i) {
    char c = url[i];
    bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (letter) continue;
    if (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.')) continue;
    return c == ':' && i > 0;
  }
  return false;
}

}  // namespace

void ErrorReply(ResponseWriter& w, std::string_view message, int code) {
  Headers& h = w.header();
  // A length set for some other content would now be wrong.
  h.del("Content-Length");
  h.set("Content-Type", "text/plain; charset=utf-8");
  h.set("X-Content-Type-Options", "nosniff");
  w.writeHeader(code);
  std::string body(message);
  body.push_back('\n');
  (void)w.write(body);
}

void NotFound(ResponseWriter& w, const Request&) { ErrorReply(w, "404 page not found", 404); }

void Redirect(ResponseWriter& w, const Request& r, std::string_view url, int code) {
  std::string target(url);
  bool networkPath = target.size() >= 2 && target[0] == '/' && target[1] == '/';
  if (!hasScheme(target) && !networkPath) {
    // Make a relative reference absolute against the request's directory, then clean it while
    // keeping a trailing slash, so "./" from "/a/index.html" becomes "/a/".
    if (target.empty() || target[0] != '/') {
      std::string old = r.path.empty() ? "/" : r.path;
      target = old.substr(0, old.rfind('/') + 1) + target;
    }
    std::string query;
    if (size_t q = target.find('?'); q != std::string::npos) {
      query = target.substr(q);
      target.resize(q);
    }
    bool trailing = !target.empty() && target.back() == '/';
    target = path::Clean(target);
    if (trailing && target.back() != '/') target.push_back('/');
    target += query;
  }
  Headers& h = w.header();
  bool hadType = h.has("Content-Type");
  h.set("Location", hexEscapeNonASCII(target));
  if (!hadType && (r.method == "GET" || r.method == "HEAD")) {
    h.set("Content-Type", "text/html; charset=utf-8");
  }
  w.writeHeader(code);
  // A short HTML body for clients that do not follow redirects; POST and HEAD get none.
  if (!hadType && r.method == "GET") {
    (void)w.write("<a href=\"" + text::EscapeHTML(target) + "\">" + std::string(StatusText(code)) +
                  "</a>.\n\n");
  }
}

}  // namespace vorn::http
