// RespondGob over a real loopback socket, read back through FetchGob with a transport that
// performs a real GET.
#include "httputil/respond.hpp"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "httputil/fetch.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "platform/record/testing/records.hpp"

namespace {

using vorn::Error;
using vorn::record::F;

using ::vorn::record::testing::Quote;

// The handler serves this list and the tests compare against it, so equality covers the whole
// encode, send and decode path.
const std::vector<Quote> quotes = {
    {"Ilse Marrow", "A little copying is better than a little dependency."},
    {"Ilse Marrow", "Don't communicate by sharing memory; share memory by communicating."},
    {"Oskar Brandvik", "When in doubt, use brute force."},
    {"Tamsin Greeve", "The best way to predict the future is to invent it."},
};

// Holds the server for one test's scope; the constructor registers both routes before starting it,
// then takes the port from the running server.
struct running {
  std::unique_ptr<vorn::http::Server> server;
  int port = 0;
  running() {
    auto router = std::make_shared<vorn::http::Router>();
    router->handle("GET /api/quotes", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
      vorn::httputil::RespondGob(w, 200, quotes);
    });
    // Status 202 differs from the other route's 200, so a status that ignored the argument would
    // show up, and the empty list still goes out as a gob body.
    router->handle("GET /api/empty", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
      vorn::httputil::RespondGob(w, 202, std::vector<Quote>{});
    });
    server = vorn::http::testing::StartOnLoopback(router);
    port = server->port();
  }
};

TEST(RespondGob, SendsStatusContentTypeAndAFreshStream) {
  running srv;
  struct Case {
    std::string path;
    int status;
    std::vector<Quote> want;
  };
  for (const Case& c : {Case{"/api/quotes", 200, quotes}, Case{"/api/empty", 202, {}}}) {
    auto res = vorn::http::testing::roundTrip(srv.port, "GET " + c.path + " HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(res) << c.path;
    EXPECT_EQ(res->status, c.status) << c.path;
    EXPECT_EQ(res->header("Content-Type"), "application/gob") << c.path;
    // Starts non-empty so that for /api/empty the comparison passes only if decoding an empty list
    // clears the old entry.
    std::vector<Quote> got = {{"stale", "entry"}};
    auto err = vorn::gob::Decode(res->body, got);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(got, c.want) << c.path;
  }
}

TEST(RespondGob, FetchGobDecodesTheBodyIntoEqualRecords) {
  running srv;
  const int port = srv.port;
  // Installed before FetchGob because the background task reads the slot when it runs. The port is
  // captured by value.
  vorn::httputil::clientTransport() = [port](const std::string& url, vorn::httputil::TransportDone done) {
    auto res = vorn::http::testing::roundTrip(port, "GET " + url + " HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
    if (!res) return done("", Error::New("no response"));
    if (res->status != 200) return done("", Error::New("status " + std::to_string(res->status)));
    done(res->body, Error());
  };
  std::mutex mu;
  std::condition_variable cv;
  bool arrived = false;
  std::vector<Quote> got;
  // Starts as a failure, so the later ok check cannot pass on an untouched value.
  Error gotErr = Error::New("not called");
  // Runs on the runner's thread and writes the test's locals by reference, hence the lock; nothing
  // here drains a queue, so the test needs the thread-per-task runner.
  vorn::httputil::FetchGob<std::vector<Quote>>("/api/quotes", [&](std::vector<Quote> q, Error err) {
    std::lock_guard<std::mutex> lock(mu);
    got = std::move(q);
    gotErr = std::move(err);
    arrived = true;
    cv.notify_all();
  });
  {
    // The predicate also covers a callback that finished before the wait began, whose notification
    // would otherwise be missed.
    std::unique_lock<std::mutex> lock(mu);
    // The bound only keeps a broken build from hanging the run.
    ASSERT_TRUE(cv.wait_for(lock, std::chrono::minutes(2), [&] { return arrived; }));
  }
  vorn::httputil::clientTransport() = nullptr;
  // No lock is needed to read the results: arrived was seen under the mutex and the callback runs
  // only once.
  EXPECT_TRUE(gotErr.ok()) << gotErr.message();
  EXPECT_EQ(got, quotes);
}

}  // namespace
