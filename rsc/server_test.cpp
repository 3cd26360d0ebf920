// The endpoint on "POST /rsc" over a real loopback socket.
#include "rsc/server.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "rsc/testing/test_components.hpp"
#include "rsc/wire.hpp"

namespace {

using vorn::http::testing::rawClient;
using vorn::http::testing::response;
using vorn::rsc::Request;
using vorn::rsc::Response;

// Registers the test components before the server starts, since the registry is read without a
// lock once requests arrive. The "/" route catches whatever the endpoint's pattern does not match.
struct running {
  std::unique_ptr<vorn::http::Server> server;
  int port = 0;
  running() {
    vorn::rsc::testing::registerAll();
    auto router = std::make_shared<vorn::http::Router>();
    router->handle("POST /rsc", vorn::rsc::Handler);
    router->handle("/", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) { (void)w.write("page"); });
    server = vorn::http::testing::StartOnLoopback(router);
    port = server->port();
  }
};

// The length comes from the string's size, so gob bodies may contain zero bytes. No Connection
// header is sent, which leaves an HTTP/1.1 connection open for the next request.
std::string postRequest(const std::string& body) {
  return "POST /rsc HTTP/1.1\r\nHost: t\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Turns a snapshot entry into text; an integer signal's JSON is its decimal digits, so it compares
// directly with std::to_string.
std::string entry(const vorn::rsc::Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(RscServer, AnswersGobResponsesOverHTTP) {
  running srv;
  rawClient c(srv.port);
  ASSERT_TRUE(c.connected());
  Request req{.Name = "Counter"};
  // Three requests on one keep-alive connection: render, click "+", click "+".
  for (int clicks = 0; clicks <= 2; clicks++) {
    // The first request has no Kind and no State, so it renders a fresh counter at 0. Each later
    // one posts back the state just received plus one click, giving 1 and then 2.
    ASSERT_TRUE(c.send(postRequest(vorn::gob::Encode(req))));
    auto res = c.read();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->header("Content-Type"), "application/octet-stream");
    Response r;
    auto err = vorn::gob::Decode(res->body, r);
    ASSERT_TRUE(err.ok()) << err.message();
    // Counter creates two signals, the count and then the points, so entry 0 is the count.
    ASSERT_EQ(r.State.size(), 2u);
    EXPECT_EQ(entry(r.State[0]), std::to_string(clicks));
    ASSERT_TRUE(r.Tree);
    req = Request{.Kind = "event", .Name = "Counter", .State = r.State, .NodeID = 2, .Event = "click"};
  }
  // Other methods on the path are not the endpoint's.
  auto get = vorn::http::testing::roundTrip(srv.port, "GET /rsc HTTP/1.1\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->body, "page");
}

TEST(RscServer, RefusalsArePlainTextReplies) {
  running srv;
  // One byte over the limit is refused for its size, while a body exactly at the limit reaches the
  // decoder and fails there with 400.
  const std::string oversized(vorn::rsc::maxBodyBytes + 1, '\x01');
  const std::string atLimit(vorn::rsc::maxBodyBytes, '\x01');
  struct Case {
    const char* what;
    std::string body;
    int status;
    std::string text;
  };
  // The 500,000 entries take two bytes each on the wire, a length and a digit, so about 1,000,000
  // bytes pass the size check of 1,048,576. Their number is far above the 16,384 entries allowed,
  // so decoding refuses them.
  const Case cases[] = {
      {"not gob", "hello", 400, "bad request\n"},
      {"empty body", "", 400, "bad request\n"},
      {"unknown component", vorn::gob::Encode(Request{.Name = "Nope"}), 404, "404 page not found\n"},
      {"component throws", vorn::gob::Encode(Request{.Name = "ThrowsInRender"}), 500, "internal server error\n"},
      {"body over 1 MiB", oversized, 413, "request body too large\n"},
      {"500,000 one-byte state entries under 1 MiB",
       vorn::gob::Encode(Request{.Name = "Counter", .State = std::vector<vorn::rsc::Bytes>(500000, {'1'})}), 413,
       "request body too large\n"},
      {"body of exactly 1 MiB is decoded", atLimit, 400, "bad request\n"},
  };
  for (const auto& c : cases) {
    auto res = vorn::http::testing::roundTrip(srv.port, postRequest(c.body));
    ASSERT_TRUE(res) << c.what;
    EXPECT_EQ(res->status, c.status) << c.what;
    EXPECT_EQ(res->body, c.text) << c.what;
    EXPECT_EQ(res->header("Content-Type"), "text/plain; charset=utf-8") << c.what;
  }
}

TEST(RscServer, ConcurrentClientsEachKeepTheirOwnState) {
  running srv;
  const int clients = 6, clicks = 15;
  // Sized before the threads start: each thread writes only its own slots, so no lock is needed,
  // and the main thread reads them after the joins.
  std::vector<std::string> finalCount(clients), failures(clients);
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; i++) {
    threads.emplace_back([&, i] {
      rawClient c(srv.port);
      // Even clients press "+", odd ones "−": interleaved requests must never mix states.
      const int64_t node = i % 2 == 0 ? 2 : 1;
      Request req{.Name = "Counter"};
      Response r;
      // Sends clicks + 1 requests, because the first only renders: with 15 clicks, 16 requests end
      // at 15 for even clients and -15 for odd ones. The event request built in the last round is
      // never sent.
      for (int k = 0; k <= clicks; k++) {
        // A failing client notes the step and leaves its thread; its final count stays empty, so
        // both checks after the joins report it.
        if (!c.send(postRequest(vorn::gob::Encode(req)))) return void(failures[i] = "send");
        auto res = c.read();
        if (!res || res->status != 200) return void(failures[i] = "status");
        if (vorn::gob::Decode(res->body, r).failed()) return void(failures[i] = "decode");
        req = Request{.Kind = "event", .Name = "Counter", .State = r.State, .NodeID = node, .Event = "click"};
      }
      finalCount[i] = entry(r.State.at(0));
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < clients; i++) {
    EXPECT_EQ(failures[i], "") << i;
    EXPECT_EQ(finalCount[i], std::to_string(i % 2 == 0 ? clicks : -clicks)) << i;
  }
}

}  // namespace
