// The quotes API over a real socket: the router and server of the development server, the
// answer decoded with the gob codec the browser client uses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/api.hpp"
#include "cmd/examples/pellix/app/quotes.hpp"
#include "platform/gob/gob.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"

namespace {

using vorn::http::testing::roundTrip;

class PellixQuotesAPI : public ::testing::Test {
 protected:
  void SetUp() override {
    auto router = std::make_shared<vorn::http::Router>();
    app::apiRoutes(*router);
    // Stands in for the development server's page handler, which takes every other request.
    router->handle("/", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
      w.header().set("Content-Type", "text/plain; charset=utf-8");
      (void)w.write("page handler");
    });
    server_ = vorn::http::testing::StartOnLoopback(router);
  }
  int port() const { return server_->port(); }
  std::unique_ptr<vorn::http::Server> server_;
};

TEST_F(PellixQuotesAPI, AnswersTheSampleQuotesAsGob) {
  // The query, the headers and a body do not change the answer.
  const std::string requests[] = {
      "GET /api/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
      "GET /api/quotes?limit=1&x=%00 HTTP/1.1\r\nHost: x\r\nAccept: application/json\r\nConnection: close\r\n\r\n",
      "GET /api/quotes HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello",
  };
  for (const std::string& req : requests) {
    auto res = roundTrip(port(), req);
    ASSERT_TRUE(res) << req;
    EXPECT_EQ(res->status, 200);
    EXPECT_EQ(res->header("Content-Type"), "application/gob");
    std::vector<app::Quote> got;
    auto err = vorn::gob::Decode(res->body, got);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(got, app::sampleQuotes());
    // A fresh stream: it describes the record by name and its two fields before the value.
    for (const char* name : {"Quote", "Author", "Text"}) EXPECT_NE(res->body.find(name), std::string::npos) << name;
  }
}

TEST_F(PellixQuotesAPI, OnlyGetAndHeadReachTheQuotes) {
  struct Case {
    const char* request;
    int status;
    const char* contentType;
    bool quotes;
  };
  const Case cases[] = {
      {"HEAD /api/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "application/gob", false},
      {"POST /api/quotes HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 200,
       "text/plain; charset=utf-8", false},
      {"DELETE /api/quotes HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "text/plain; charset=utf-8", false},
      {"GET /api/quotes/ HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "text/plain; charset=utf-8", false},
      {"GET /api/quotesx HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 200, "text/plain; charset=utf-8", false},
  };
  for (const Case& c : cases) {
    const bool head = std::string(c.request).rfind("HEAD", 0) == 0;
    auto res = roundTrip(port(), c.request, head);
    ASSERT_TRUE(res) << c.request;
    EXPECT_EQ(res->status, c.status) << c.request;
    EXPECT_EQ(res->header("Content-Type"), c.contentType) << c.request;
    if (head) {
      EXPECT_EQ(res->body, "");
    } else {
      EXPECT_EQ(res->body, "page handler") << c.request;
    }
  }
}

}  // namespace
