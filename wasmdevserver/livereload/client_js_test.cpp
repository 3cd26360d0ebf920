/*
 * Sends raw HTTP requests over loopback to a router holding just the script's handler, and checks
 * each answer's status, headers and body.
 */
#include "wasmdevserver/livereload/client_js.hpp"

#include <gtest/gtest.h>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "wasmdevserver/testing/ws_client.hpp"

namespace vorn::wasmdevserver::livereload {
namespace {

using testing::wsClient;

TEST(ServeClientJS, SameScriptForEveryRequest) {
  auto router = std::make_shared<vorn::http::Router>();
  // The free function ignores the Host, so "Host: x" below gets the bare script, with no refusal
  // line before it.
  router->handle("/livereload.js", serveClientJS);
  auto server = vorn::http::testing::StartOnLoopback(router);
  const int port = server->port();

  // Each asks to close the connection because the body is read until the stream ends.
  // If-None-Match must still give 200, not 304.
  const std::string requests[] = {
      "GET /livereload.js HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "POST /livereload.js HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello",
      "GET /livereload.js?v=2 HTTP/1.1\r\nHost: x\r\nIf-None-Match: *\r\nConnection: close\r\n\r\n",
  };
  for (const auto& req : requests) {
    SCOPED_TRACE(req.substr(0, req.find('\r')));
    auto c = wsClient::dial(port);
    ASSERT_TRUE(c && c->send(req));
    std::string head = c->readHead();
    EXPECT_EQ(head.rfind("HTTP/1.1 200 ", 0), 0u) << head;
    EXPECT_NE(head.find("\r\nContent-Type: text/javascript; charset=utf-8\r\n"), std::string::npos)
        << head;
    EXPECT_NE(head.find("\r\nCache-Control: no-store\r\n"), std::string::npos) << head;
    // The head is already consumed, so the rest must equal the script exactly.
    EXPECT_EQ(c->readToEnd(), liveReloadScript);
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
