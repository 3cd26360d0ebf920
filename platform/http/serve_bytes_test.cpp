/*
 * Drives the server's request loop through ServeBytes, with bytes in and bytes out and no socket.
 * A fixed table compares the status codes found in the output with those expected, one test lets a
 * handler take the connection over, and a last one feeds in thousands of damaged requests. All of
 * them share the one router that echoRouter builds.
 */
#include "platform/http/serve_bytes.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/http/reply.hpp"

namespace vorn::http {
namespace {

// The status codes of every response in `raw`, in order (a crude scan, enough for tests).
std::vector<int> statuses(const std::string& raw) {
  std::vector<int> out;
  size_t pos = 0;
  // The marker is 9 characters long, so the three digits start at pos + 9, and adding 12 moves
  // past them. The same text inside a body would count as a response, so inputs for the table must
  // not have it echoed.
  while ((pos = raw.find("HTTP/1.1 ", pos)) != std::string::npos) {
    out.push_back(std::stoi(raw.substr(pos + 9, 3)));
    pos += 12;
  }
  return out;
}

Router& echoRouter() {
  // Built on the first call and kept for the whole process, so the mutation loop does not register
  // routes again for each input.
  static Router* r = [] {
    auto* router = new Router();
    router->handle("/", [](ResponseWriter& w, const Request& req) {
      (void)w.write(req.method + " " + req.path + " " + req.body);
    });
    router->handle("/up", [](ResponseWriter& w, const Request&) {
      auto conn = w.hijack();
      // A null connection means the takeover was refused; the response is then still the writer's,
      // and an ordinary error can be sent.
      if (!conn) return ErrorReply(w, "hijacking unsupported", 500);
      char buf[64];
      auto n = conn->read(buf, sizeof buf);
      if (n.ok()) (void)conn->write("got:" + std::string(buf, *n), std::chrono::seconds(1));
    });
    return router;
  }();
  return *r;
}

TEST(HttpServeBytes, RunsTheConnectionsRequestLoop) {
  struct tc {
    std::string name, raw;
    std::vector<int> want;
  };
  // `want` lists the statuses in order, and is empty where nothing may be written, as for a
  // request cut off before its end. A malformed request gets one 400 and ends the connection, so
  // the valid GET after "BAD" goes unanswered.
  const std::vector<tc> cases = {
      {"nothing", "", {}},
      {"cut off mid-request", "GET / HTTP/1.1\r\nHost:", {}},
      {"one", "GET /a HTTP/1.1\r\nHost: t\r\n\r\n", {200}},
      {"pipelined", "GET /a HTTP/1.1\r\nHost: t\r\n\r\nPOST /b HTTP/1.1\r\nHost: t\r\nContent-Length: 2\r\n\r\nhi", {200, 200}},
      {"stops after close", "GET /a HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\nGET /b HTTP/1.1\r\nHost: t\r\n\r\n", {200}},
      {"unclean path", "GET /a/../b HTTP/1.1\r\nHost: t\r\n\r\n", {301}},
      // Empty lines before a request are ignored (RFC 9112 section 2.2); a bare LF is not one.
      {"empty lines, then nothing", "\r\n\r\n\r\n", {}},
      {"empty lines, then a request", "\r\n\r\nGET /a HTTP/1.1\r\nHost: t\r\n\r\n", {200}},
      {"garbage", "\r\n\n\r\n", {400}},
      {"later minor version", "GET /a HTTP/1.2\r\nHost: t\r\n\r\nGET /b HTTP/1.2\r\nHost: t\r\n\r\n", {200, 200}},
      {"other major version", "GET /a HTTP/2.0\r\nHost: t\r\n\r\n", {505}},
      {"bad method", "G@T / HTTP/1.1\r\nHost: t\r\n\r\n", {400}},
      {"nul in target", std::string("GET /\0 HTTP/1.1\r\nHost: t\r\n\r\n", 26), {400}},
      {"negative chunk", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n-1\r\n", {400}},
      {"huge chunk size", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffffff\r\n", {400}},
      {"bad request then more", "BAD\r\n\r\nGET / HTTP/1.1\r\nHost: t\r\n\r\n", {400}},
      {"options star", "OPTIONS * HTTP/1.1\r\nHost: t\r\n\r\n", {200}},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(statuses(ServeBytes(echoRouter(), c.raw)), c.want);
  }
}

TEST(HttpServeBytes, TakeoverReadsTheRestOfTheInput) {
  // With no Content-Length, "hello" is not part of the request's body; it stays unread until the
  // handler reads it from the connection.
  std::string out = ServeBytes(echoRouter(), "GET /up HTTP/1.1\r\nHost: t\r\n\r\nhello");
  // Comparing the whole output also shows that the server adds no status line or headers of its
  // own after a takeover.
  EXPECT_EQ(out, "got:hello");
}

// Random mutations of valid requests: whatever comes in, the loop ends and never crashes.
TEST(HttpServeBytes, SurvivesMutatedInput) {
  const std::vector<std::string> seeds = {
      "GET /a?b=c HTTP/1.1\r\nHost: t\r\nRange: bytes=0-1\r\n\r\n",
      "POST /rsc HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
      "PUT /x HTTP/1.0\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\nabcd",
  };
  // The fixed seed makes every run produce the same inputs, so a failure can be repeated.
  std::mt19937 rng(12345);
  for (int i = 0; i < 3000; ++i) {
    std::string s = seeds[i % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
      size_t at = rng() % s.size();
      // `at` is below the size, so each edit is in range: overwrite a byte, erase one to three
      // (erase stops at the end of the string), or insert one.
      switch (rng() % 3) {
        case 0: s[at] = static_cast<char>(rng()); break;
        case 1: s.erase(at, 1 + rng() % 3); break;
        default: s.insert(at, 1, static_cast<char>(rng())); break;
      }
      // The next edit takes a remainder by the size, which must not be zero.
      if (s.empty()) s = "x";
    }
    std::string out = ServeBytes(echoRouter(), s);
    // No output is a valid result, since an edit can leave the request incomplete. Whatever is
    // written must begin with a status line.
    if (!out.empty()) {
      EXPECT_EQ(out.substr(0, 9), "HTTP/1.1 ") << s;
    }
  }
}

}  // namespace
}  // namespace vorn::http
