/*
 * Drives reply handlers through a real connection and compares the bytes that come back. Each
 * table row pairs a raw request with a handler and the expected reply; the loop mounts that
 * handler on a fresh router, starts a loopback server, sends the request and compares. Besides the
 * error, not-found and redirect helpers, the rows pin down what the response writer does itself:
 * the default 200, computed lengths, sniffed content types and the mending of header values.
 */
#include "platform/http/reply.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"

namespace vorn::http {
namespace {

// The replies byte for byte (only the Date line, which changes every second, is dropped).
TEST(HttpReply, BytesOnTheWire) {
  struct tc {
    std::string name;
    // Sent as is, so it must be a complete request: an HTTP/1.1 request without a Host line is
    // refused with 400 before the handler runs.
    std::string request;
    Handler handler;
    // Header order counts, since the raw text is compared.
    std::string want;
  };
  // In the relative redirect, "../c" against /a/b/index.html leaves the directory /a/b/ for /a/c;
  // "<" stays raw in Location but is escaped in the HTML body, and the length 39 counts the
  // escaped form.
  const std::vector<tc> cases = {
      {"error", "GET /e HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request&) { ErrorReply(w, "bad request", 400); },
       "HTTP/1.1 400 Bad Request\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "X-Content-Type-Options: nosniff\r\nContent-Length: 12\r\n\r\nbad request\n"},
      {"error drops a stale length and type", "GET /e HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request&) {
         // Both values must be replaced: the body is 21 characters plus a line feed, hence 22.
         w.header().set("Content-Length", "999");
         w.header().set("Content-Type", "text/html");
         ErrorReply(w, "hijacking unsupported", 500);
       },
       "HTTP/1.1 500 Internal Server Error\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "X-Content-Type-Options: nosniff\r\nContent-Length: 22\r\n\r\nhijacking unsupported\n"},
      {"not found", "GET /nf HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request& r) { NotFound(w, r); },
       "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain; charset=utf-8\r\n"
       "X-Content-Type-Options: nosniff\r\nContent-Length: 19\r\n\r\n404 page not found\n"},
      {"redirect, relative", "GET /a/b/index.html HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request& r) { Redirect(w, r, "../c?x=<1>", 302); },
       "HTTP/1.1 302 Found\r\nLocation: /a/c?x=<1>\r\nContent-Type: text/html; charset=utf-8\r\n"
       "Content-Length: 39\r\n\r\n<a href=\"/a/c?x=&lt;1&gt;\">Found</a>.\n\n"},
      {"redirect keeps a trailing slash", "GET /a/b HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request& r) { Redirect(w, r, "./", 301); },
       "HTTP/1.1 301 Moved Permanently\r\nLocation: /a/\r\nContent-Type: text/html; charset=utf-8\r\n"
       "Content-Length: 38\r\n\r\n<a href=\"/a/\">Moved Permanently</a>.\n\n"},
      {"redirect, absolute URL, POST gets no body", "POST /x HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n",
       [](ResponseWriter& w, const Request& r) { Redirect(w, r, "http://example.com/ü", 303); },
       "HTTP/1.1 303 See Other\r\nLocation: http://example.com/%C3%BC\r\nContent-Length: 0\r\n\r\n"},
      {"nothing written", "GET /empty HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter&, const Request&) {}, "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"},
      {"header values cannot inject lines", "GET /i HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request&) {
         // CR and LF each become one space, so two follow "a" and the rest stays inside the X-Name
         // value.
         w.header().set("X-Name", "a\r\nSet-Cookie: evil=1");
         (void)w.write("ok");
       },
       "HTTP/1.1 200 OK\r\nX-Name: a  Set-Cookie: evil=1\r\nContent-Type: text/plain; "
       "charset=utf-8\r\nContent-Length: 2\r\n\r\nok"},
      {"a NUL or a lone LF anywhere in a value is a space too", "GET /i HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request&) {
         // The explicit length 6 keeps the bytes after the NUL, where a plain C string would end.
         // Under eight bytes, the value is mended only by the byte-by-byte tail loop.
         w.header().set("X-Name", std::string("\nb\0c\n\n", 6));
         (void)w.write("ok");
       },
       "HTTP/1.1 200 OK\r\nX-Name:  b c  \r\nContent-Type: text/plain; "
       "charset=utf-8\r\nContent-Length: 2\r\n\r\nok"},
      {"and in a long value, in every eight-byte word and its tail", "GET /i HTTP/1.1\r\nHost: t\r\n\r\n",
       [](ResponseWriter& w, const Request&) {
         // 41 bytes make five words and a one-byte tail: CR ends the first word, the second needs
         // no change, LF starts the third, the fourth holds the NUL, the fifth CR LF, and the tail
         // is a CR.
         w.header().set("X-Long", std::string("0123456\r89abcdef\nSet-Cookie: e\0il=1;\r\nab\r", 41));
         (void)w.write("ok");
       },
       "HTTP/1.1 200 OK\r\nX-Long: 0123456 89abcdef Set-Cookie: e il=1;  ab \r\nContent-Type: text/plain; "
       "charset=utf-8\r\nContent-Length: 2\r\n\r\nok"},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    auto router = std::make_shared<Router>();
    // The pattern names no method, so the POST row reaches its handler too.
    router->handle("/", c.handler);
    auto server = testing::StartOnLoopback(router);
    auto res = testing::roundTrip(server->port(), c.request);
    // Stops the whole test, because the reply is dereferenced next; a mere mismatch below lets the
    // remaining cases run.
    ASSERT_TRUE(res);
    EXPECT_EQ(testing::withoutDate(res->raw), c.want);
  }
}

}  // namespace
}  // namespace vorn::http
