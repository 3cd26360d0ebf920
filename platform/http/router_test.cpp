/*
 * Checks routing end to end: a table of overlapping patterns is registered in a Router, served on
 * a loopback port, and asked with hand-written request bytes. Each handler in that shared table
 * reports its own pattern in X-Route and the path it received in the body, so a response shows
 * which route won and what it was given. Other tests build small routers of their own, for the 404
 * answer and for registrations that must abort or must coexist.
 */
#include "platform/http/router.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"

namespace vorn::http {
namespace {

using testing::roundTrip;

// The dev server's own table, plus subtrees and a path taken by two method patterns.
const std::vector<std::string> kPatterns = {
    "/",
    "/livereload",
    "/livereload.js",
    "POST /rsc",
    "GET /api/quotes",
    "/static/",
    "/static/img/",
    "GET /both",
    "/both",
    "HEAD /both",
    "DELETE /both/",
    "/docs/",
};

// Every handler names its pattern in a header (visible on HEAD too) and echoes the path it saw.
std::shared_ptr<Router> makeRouter(bool reversed) {
  auto router = std::make_shared<Router>();
  std::vector<std::string> order = kPatterns;
  // Turns the order round, so "/docs/" is registered first and "/" last; a lookup that depended on
  // registration order would then pick other routes.
  if (reversed) std::reverse(order.begin(), order.end());
  for (const std::string& p : order) {
    // The pattern is captured by copy because `order`, which `p` refers to, is gone once this
    // function returns, while the handler runs later.
    router->handle(p, [p](ResponseWriter& w, const Request& r) {
      w.header().set("X-Route", p);
      (void)w.write(p + " " + r.path);
    });
  }
  return router;
}

TEST(HttpRouter, MostSpecificPatternWinsInAnyRegistrationOrder) {
  struct tc {
    std::string method, target;
    int status;
    std::string route;     // X-Route of the handler that answered; "" for a redirect
    std::string location;  // for redirects
  };
  // A route is sought by exact path, then as a subtree's root lacking its slash, then by shrinking
  // slash-ended prefixes, and an entry that does not take the method is passed over at each step.
  // So GET /both/x finds "/both/", which has only DELETE, and goes on to "/". Redirects are
  // escaped again and keep the query: "/a%20b//c" is cleaned as "/a b/c" and sent back as
  // "/a%20b/c".
  const std::vector<tc> cases = {
      {"GET", "/", 200, "/", ""},
      {"GET", "/about", 200, "/", ""},
      {"GET", "/about/", 200, "/", ""},  // a trailing slash is clean: no redirect
      {"GET", "/livereload", 200, "/livereload", ""},
      {"POST", "/livereload", 200, "/livereload", ""},  // no method: every method
      {"GET", "/livereload/x", 200, "/", ""},           // exact patterns take no subtree
      {"GET", "/livereload.js", 200, "/livereload.js", ""},
      {"POST", "/rsc", 200, "POST /rsc", ""},
      {"GET", "/rsc", 200, "/", ""},  // method not taken: falls through, never 405
      {"PUT", "/rsc", 200, "/", ""},
      {"GET", "/api/quotes", 200, "GET /api/quotes", ""},
      {"HEAD", "/api/quotes", 200, "GET /api/quotes", ""},  // GET also takes HEAD
      {"POST", "/api/quotes", 200, "/", ""},
      {"GET", "/both", 200, "GET /both", ""},  // method pattern beats method-less
      {"POST", "/both", 200, "/both", ""},
      {"HEAD", "/both", 200, "HEAD /both", ""},  // HEAD's own pattern beats GET's
      {"DELETE", "/both/x", 200, "DELETE /both/", ""},
      {"GET", "/both/x", 200, "/", ""},
      {"GET", "/static/app.css", 200, "/static/", ""},
      {"GET", "/static/img/logo.png", 200, "/static/img/", ""},  // longest subtree
      {"GET", "/static/", 200, "/static/", ""},
      {"GET", "/static", 301, "", "/static/"},  // a subtree's root without its slash
      {"GET", "/docs?page=2", 301, "", "/docs/?page=2"},
      {"GET", "/a/../b", 301, "", "/b"},
      {"GET", "/a//b?x=1&y=2", 301, "", "/a/b?x=1&y=2"},
      {"GET", "/./x", 301, "", "/x"},
      {"GET", "/x/./", 301, "", "/x/"},
      {"GET", "/..", 301, "", "/"},
      {"GET", "/%2e%2e/etc/passwd", 301, "", "/etc/passwd"},  // decoded before cleaning
      {"POST", "/rsc/../rsc", 301, "", "/rsc"},
      {"GET", "/a%20b//c", 301, "", "/a%20b/c"},
  };
  for (bool reversed : {false, true}) {
    auto router = makeRouter(reversed);
    auto server = testing::StartOnLoopback(router);
    for (const tc& c : cases) {
      SCOPED_TRACE(c.method + " " + c.target + (reversed ? " (reversed)" : ""));
      // Raw bytes put the target on the wire exactly as written, dots and double slashes included.
      // The zero Content-Length lets one request form serve every method in the table.
      std::string req = c.method + " " + c.target + " HTTP/1.1\r\nHost: t\r\nContent-Length: 0\r\n\r\n";
      auto res = roundTrip(server->port(), req, c.method == "HEAD");
      ASSERT_TRUE(res);
      EXPECT_EQ(res->status, c.status);
      // A redirect comes from the router without running a handler, so X-Route has to read as
      // empty there.
      EXPECT_EQ(res->header("X-Route"), c.route);
      if (!c.location.empty()) {
        EXPECT_EQ(res->header("Location"), c.location);
      }
    }
  }
}

TEST(HttpRouter, HandlersSeeTheDecodedPathAndHeadGetsNoBody) {
  auto router = makeRouter(false);
  auto server = testing::StartOnLoopback(router);
  auto res = roundTrip(server->port(), "GET /a%20b/c%3F HTTP/1.1\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(res);
  // The handler's pattern "/", a space, then the decoded path. The %3F has become a "?" inside the
  // path and did not start a query.
  EXPECT_EQ(res->body, "/ /a b/c?");

  testing::rawClient c(server->port());
  // Both requests go out in one send, so the second response follows directly on the HEAD's and
  // shows where that one really ended.
  ASSERT_TRUE(c.send("HEAD /api/quotes HTTP/1.1\r\nHost: t\r\n\r\nGET /rsc HTTP/1.1\r\nHost: t\r\n\r\n"));
  auto head = c.read(true);
  ASSERT_TRUE(head);
  // HEAD announces the length GET's body would have: 15 bytes of pattern, a space and 11 of path,
  // 27 in all.
  EXPECT_EQ(head->header("Content-Length"), std::to_string(std::string("GET /api/quotes /api/quotes").size()));
  // Had the HEAD carried a body, this would read it instead of the second response.
  auto next = c.read();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->body, "/ /rsc");
}

// The path is known but only for POST, and there is no "/" to fall through to, so the lookup ends
// with neither handler nor redirect and the answer is 404, not 405.
TEST(HttpRouter, WithoutACatchAllUnmatchedPathsGet404) {
  auto router = std::make_shared<Router>();
  router->handle("POST /rsc", [](ResponseWriter& w, const Request&) { (void)w.write("rsc"); });
  auto server = testing::StartOnLoopback(router);
  auto res = roundTrip(server->port(), "GET /rsc HTTP/1.1\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 404);
  EXPECT_EQ(res->body, "404 page not found\n");
}

using HttpRouterDeathTest = ::testing::Test;

// A bad registration prints to stderr and aborts, so each case runs in a child process that
// EXPECT_DEATH starts, and the message is matched as a regular expression against its stderr.
TEST(HttpRouterDeathTest, BadRegistrationsAbortWithAClearMessage) {
  struct tc {
    std::vector<std::string> patterns;
    std::string message;
  };
  // In rows with two patterns the first must be accepted and the second must abort. "POST  /rsc"
  // with two spaces parses to the same method and path as "POST /rsc", so differing text does not
  // avoid the conflict.
  const std::vector<tc> cases = {
      {{"/", "/"}, "pattern \"/\" conflicts with pattern \"/\""},
      {{"POST /rsc", "POST  /rsc"}, "conflicts with pattern \"POST /rsc\""},
      {{"/x/", "/x/"}, "conflicts"},
      {{""}, "invalid pattern \"\": empty pattern"},
      {{"api/quotes"}, "path must start with"},
      {{"GET"}, "path must start with"},
      {{"/a/../b"}, "not in clean form"},
      {{"/a//b"}, "not in clean form"},
      {{"/quotes/{id}"}, "wildcards are not supported"},
      {{"G(T /x"}, "invalid method"},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.patterns.back());
    EXPECT_DEATH(
        {
          Router r;
          for (const auto& p : c.patterns) r.handle(p, [](ResponseWriter&, const Request&) {});
        },
        c.message);
  }
  // The pattern is checked before the handler, so it has to be a valid one for the empty Handler
  // to be what aborts.
  EXPECT_DEATH({ Router r; r.handle("/x", Handler()); }, "nil handler");
}

// A conflict needs the same method, the same path and the same kind of match. "/x" and "/x/" are
// kept in separate maps, and the method-less entry is a key of its own beside GET, POST and HEAD.
TEST(HttpRouter, DistinctMethodsAndShapesOnOnePathDoNotConflict) {
  Router r;
  for (const char* p : {"/x", "GET /x", "POST /x", "HEAD /x", "/x/", "GET /x/"}) {
    r.handle(p, [](ResponseWriter&, const Request&) {});
  }
  // A conflict would have aborted the process, so getting here is the check.
  SUCCEED();
}

}  // namespace
}  // namespace vorn::http
