#include "platform/http/server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/reply.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"

namespace vorn::http {
namespace {

using testing::rawClient;
using testing::roundTrip;

// Echoes what the handler saw, so a test can check what reached it.
void echo(ResponseWriter& w, const Request& r) {
  w.header().set("X-Method", r.method);
  w.header().set("X-Body-Length", std::to_string(r.body.size()));
  (void)w.write(r.method + " " + r.path + " " + r.body);
}

struct running {
  std::shared_ptr<Router> router = std::make_shared<Router>();
  std::unique_ptr<Server> server;
  int port = 0;

  explicit running(ServerOptions o = {}, bool withEcho = true) {
    if (withEcho) router->handle("/", echo);
    start(o);
  }
  running(std::shared_ptr<Router> r, ServerOptions o = {}) : router(std::move(r)) { start(o); }
  void start(ServerOptions o) {
    server = testing::StartOnLoopback(router, o);
    port = server->port();
  }
};

TEST(HttpServer, KeepAliveServesManyRequestsOnOneConnection) {
  running srv;
  rawClient c(srv.port);
  ASSERT_TRUE(c.connected());
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(c.send("GET /n" + std::to_string(i) + " HTTP/1.1\r\nHost: t\r\n\r\n"));
    auto res = c.read();
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->body, "GET /n" + std::to_string(i) + " ");
    EXPECT_FALSE(res->has("Connection"));
  }
  // Pipelined: three requests in one write, three responses in order.
  ASSERT_TRUE(c.send(
      "GET /a HTTP/1.1\r\nHost: t\r\n\r\n"
      "POST /b HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\n\r\nxyz"
      "GET /c HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
  for (const char* want : {"GET /a ", "POST /b xyz", "GET /c "}) {
    auto res = c.read();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, want);
  }
  EXPECT_TRUE(c.closedByPeer());
}

TEST(HttpServer, ConnectionLifetimeFollowsTheProtocolVersion) {
  running srv;
  {
    rawClient c(srv.port);
    ASSERT_TRUE(c.send("GET / HTTP/1.0\r\n\r\n"));
    auto res = c.read();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->header("Connection"), "close");
    EXPECT_TRUE(c.closedByPeer());
  }
  {
    rawClient c(srv.port);
    ASSERT_TRUE(c.send("GET /1 HTTP/1.0\r\nConnection: keep-alive\r\n\r\n"));
    auto res = c.read();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->header("Connection"), "keep-alive");
    ASSERT_TRUE(c.send("GET /2 HTTP/1.0\r\n\r\n"));
    res = c.read();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "GET /2 ");
  }
}

// A hundred connections are mid-request at the same time (each has sent half its header),
// then all complete: every one is answered, without a thread per connection.
TEST(HttpServer, HundredConnectionsInFlightAtOnce) {
  constexpr int kClients = 100;
  ServerOptions o;
  o.threads = 2;
  running srv(o);
  std::vector<std::unique_ptr<rawClient>> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(std::make_unique<rawClient>(srv.port));
    ASSERT_TRUE(clients.back()->send("GET /c" + std::to_string(i) + " HTTP/1.1\r\nHo"));
  }
  for (int i = 0; i < kClients; ++i) ASSERT_TRUE(clients[i]->send("st: t\r\n\r\n"));
  for (int i = 0; i < kClients; ++i) {
    auto res = clients[i]->read();
    ASSERT_TRUE(res) << i;
    EXPECT_EQ(res->body, "GET /c" + std::to_string(i) + " ");
  }
}

// A handler registered as blocking waits on a pool thread: with one I/O thread, another
// connection is still answered while it waits, and its own answer follows once it is done.
TEST(HttpServer, BlockingHandlersWaitOffTheIOThread) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  auto router = std::make_shared<Router>();
  router->handle("/", echo);
  router->handleBlocking("/wait", [released](ResponseWriter& w, const Request&) {
    EXPECT_FALSE(w.hijack()) << "a blocking handler cannot take the connection over";
    released.wait();
    (void)w.write("waited");
  });
  ServerOptions o;
  o.threads = 1;
  running srv(router, o);
  rawClient waiting(srv.port);
  ASSERT_TRUE(waiting.send("GET /wait HTTP/1.1\r\nHost: t\r\n\r\n"));
  for (int i = 0; i < 3; ++i) {
    auto res = roundTrip(srv.port, "GET /other HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "GET /other ");
  }
  release.set_value();
  auto res = waiting.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "waited");
  ASSERT_TRUE(waiting.send("GET /after HTTP/1.1\r\nHost: t\r\n\r\n"));  // keep-alive goes on
  res = waiting.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "GET /after ");
}

// `count` header lines "X-Fn: vvv..." of `size` bytes each.
std::string manyFields(int count, size_t size) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    std::string name = "X-F" + std::to_string(i) + ": ";
    out += name + std::string(size - name.size() - 2, 'v') + "\r\n";
  }
  return out;
}

// Every case is answered with its status and the connection closed; none ends the process
// (the server answers the next request).
TEST(HttpServer, MalformedRequestsAreAnsweredAndTheServerCarriesOn) {
  struct tc {
    std::string name, request;
    int status;
  };
  const std::vector<tc> cases = {
      {"garbage", "GARBAGE\r\n\r\n", 400},
      {"binary", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400},
      {"bad header line", "GET / HTTP/1.1\r\nHost: t\r\nNo colon here\r\n\r\n", 400},
      {"bad length", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: abc\r\n\r\n", 400},
      {"two lengths", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", 400},
      {"length and chunked", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      {"bad chunk", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", 400},
      {"no host", "GET / HTTP/1.1\r\n\r\n", 400},
      {"two hosts", "GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n", 400},
      {"bad escape", "GET /%zz HTTP/1.1\r\nHost: t\r\n\r\n", 400},
      {"escaped NUL", "GET /app.css%00.html HTTP/1.1\r\nHost: t\r\n\r\n", 400},
      {"relative target", "GET index.html HTTP/1.1\r\nHost: t\r\n\r\n", 400},
      {"http/2 over plain text", "GET / HTTP/2.0\r\nHost: t\r\n\r\n", 505},
      {"unknown expectation", "POST / HTTP/1.1\r\nHost: t\r\nExpect: teapot\r\nContent-Length: 1\r\n\r\nx", 417},
      {"star for GET", "GET * HTTP/1.1\r\nHost: t\r\n\r\n", 400},
      // Malformed request lines and line ends are the client's fault, not a version problem.
      {"double space", "GET  / HTTP/1.1\r\nHost: t\r\n\r\n", 400},
      {"bare LF after the request line", "GET / HTTP/1.1\nHost: t\r\n\r\n", 400},
      {"bare LF after a field", "GET / HTTP/1.1\r\nHost: t\nX: y\r\n\r\n", 400},
      {"version without a dot", "GET / HTTP/11\r\nHost: t\r\n\r\n", 400},
      {"space in Host", "GET / HTTP/1.1\r\nHost: a b\r\n\r\n", 400},
      {"slash in Host", "GET / HTTP/1.1\r\nHost: a/b\r\n\r\n", 400},
      {"port not a number", "GET / HTTP/1.1\r\nHost: a:8x\r\n\r\n", 400},
      // Framing a peer could read differently (RFC 9112 section 6): never a second request.
      {"coding not ending in chunked",
       "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\n\r\n"
       "GET /smuggled HTTP/1.1\r\nHost: t\r\n\r\n",
       400},
      {"chunked then another coding", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 400},
      {"chunked twice", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked, chunked\r\n\r\n0\r\n\r\n", 400},
      {"gzip on two lines", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 501},
      {"gzip then chunked", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 501},
      {"unknown coding", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: x-frob, chunked\r\n\r\n0\r\n\r\n", 501},
      {"chunked before a length", "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n0\r\n\r\n", 400},
      {"coding with a length", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\nTransfer-Encoding: gzip\r\n\r\nhello", 400},
      {"coding in HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      // At the real default limits. A name or value of 65,534 bytes or more once threw out of
      // the parser and ended the process.
      {"65,534-byte value", "GET / HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(65534, 'a') + "\r\n\r\n", 431},
      {"65,534-byte name", "GET / HTTP/1.1\r\nHost: t\r\n" + std::string(65534, 'N') + ": v\r\n\r\n", 431},
      {"field over the field limit", "GET / HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(40000, 'a') + "\r\n\r\n", 431},
      {"many fields over the block limit", "GET / HTTP/1.1\r\nHost: t\r\n" + manyFields(100, 1000) + "\r\n", 431},
      {"65,534-byte trailer field",
       "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
       "1\r\nx\r\n0\r\nX-Big: " +
           std::string(65534, 'a') + "\r\n\r\n",
       431},
      {"trailer block over the limit",
       "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
       "1\r\nx\r\n0\r\n" +
           manyFields(100, 1000) + "\r\n",
       431},
  };
  running srv;
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    rawClient client(srv.port);
    ASSERT_TRUE(client.send(c.request));
    auto res = client.read();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->header("Connection"), "close");
    EXPECT_TRUE(client.closedByPeer());
    auto next = roundTrip(srv.port, "GET /still HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(next);
    EXPECT_EQ(next->body, "GET /still ");
  }
}

// RFC 9112 section 2.2: empty lines before a request line are ignored (some clients send a
// CRLF after a POST body). RFC 9110 section 2.5: a later HTTP/1.x minor version is processed
// as HTTP/1.1, the highest this server speaks; another major version is still refused (505).
TEST(HttpServer, EmptyLinesBeforeARequestAndLaterMinorVersions) {
  struct tc {
    std::string name, request;
    std::vector<std::string> bodies;  // of the answers, in order; the connection stays open
  };
  const std::vector<tc> cases = {
      {"one empty line", "\r\nGET /a HTTP/1.1\r\nHost: t\r\n\r\n", {"GET /a "}},
      {"three empty lines", "\r\n\r\n\r\nGET /a HTTP/1.1\r\nHost: t\r\n\r\n", {"GET /a "}},
      {"CRLF after a POST body",
       "POST /p HTTP/1.1\r\nHost: t\r\nContent-Length: 1\r\n\r\nx\r\nGET /next HTTP/1.1\r\nHost: t\r\n\r\n",
       {"POST /p x", "GET /next "}},
      {"HTTP/1.2", "GET /v HTTP/1.2\r\nHost: t\r\n\r\nGET /w HTTP/1.2\r\nHost: t\r\n\r\n", {"GET /v ", "GET /w "}},
      {"HTTP/1.9 after an empty line", "\r\nGET /v HTTP/1.9\r\nHost: t\r\n\r\n", {"GET /v "}},
  };
  running srv;
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent whole, and a byte at a time, so that every split of the lines is seen.
    for (bool bytewise : {false, true}) {
      SCOPED_TRACE(bytewise ? "a byte at a time" : "whole");
      rawClient client(srv.port);
      if (bytewise) {
        for (char ch : c.request) {
          ASSERT_TRUE(client.send(std::string(1, ch)));
        }
      } else {
        ASSERT_TRUE(client.send(c.request));
      }
      for (const std::string& body : c.bodies) {
        auto res = client.read();
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 200);
        EXPECT_EQ(res->body, body);
        EXPECT_EQ(res->raw.substr(0, 9), "HTTP/1.1 ");
        EXPECT_FALSE(res->has("Connection"));  // kept alive, as for HTTP/1.1
      }
    }
  }
  // Processed as HTTP/1.1 means its rules too: a Host is required.
  auto noHost = roundTrip(srv.port, "GET / HTTP/1.2\r\n\r\n");
  ASSERT_TRUE(noHost);
  EXPECT_EQ(noHost->status, 400);
  auto two = roundTrip(srv.port, "\r\nGET / HTTP/2.0\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->status, 505);
  // Empty lines alone leave the connection waiting for a request, not refused.
  rawClient idle(srv.port);
  ASSERT_TRUE(idle.send("\r\n\r\n"));
  ASSERT_TRUE(idle.send("GET /late HTTP/1.1\r\nHost: t\r\n\r\n"));
  auto late = idle.read();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->body, "GET /late ");
}

TEST(HttpServer, LimitsOnHeadersAndBodies) {
  ServerOptions o;
  o.maxBodyBytes = 1000;
  o.maxHeaderBytes = 4096;
  running srv(o);
  struct tc {
    std::string name, request;
    int status;
  };
  std::string chunked = "POST / HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n";
  for (int i = 0; i < 3; ++i) chunked += "200\r\n" + std::string(0x200, 'x') + "\r\n";
  chunked += "0\r\n\r\n";
  const std::vector<tc> cases = {
      {"declared body too large", "POST / HTTP/1.1\r\nHost: t\r\nContent-Length: 100000000\r\n\r\n", 413},
      {"chunked body too large", chunked, 413},
      {"header too large", "GET / HTTP/1.1\r\nHost: t\r\nX-Big: " + std::string(8000, 'a') + "\r\n\r\n", 431},
      {"target too large", "GET /" + std::string(8000, 'a') + " HTTP/1.1\r\nHost: t\r\n\r\n", 431},
  };
  for (const tc& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = roundTrip(srv.port, c.request);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
  }
  auto ok = roundTrip(srv.port, "POST /ok HTTP/1.1\r\nHost: t\r\nContent-Length: 1000\r\n\r\n" +
                                    std::string(1000, 'y'));
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->header("X-Body-Length"), "1000");
}

TEST(HttpServer, RequestBodiesChunkedAndAfterExpectContinue) {
  running srv;
  auto res = roundTrip(srv.port,
                       "POST /c HTTP/1.1\r\nHost: t\r\nTransfer-Encoding: chunked\r\n\r\n"
                       "3\r\nabc\r\n4;ext=1\r\ndefg\r\n0\r\nTrailer: x\r\n\r\n");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "POST /c abcdefg");

  rawClient c(srv.port);
  ASSERT_TRUE(c.send("PUT /e HTTP/1.1\r\nHost: t\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
  // The client holds the body back until the server asks for it.
  auto interim = c.read();
  ASSERT_TRUE(interim);
  EXPECT_EQ(interim->status, 100);
  ASSERT_TRUE(c.send("hello"));
  auto final = c.read();
  ASSERT_TRUE(final);
  EXPECT_EQ(final->status, 200);
  EXPECT_EQ(final->body, "PUT /e hello");
}

TEST(HttpServer, ResponseFraming) {
  auto router = std::make_shared<Router>();
  std::string big(3 << 20, 'b');
  for (size_t i = 0; i < big.size(); i += 4096) big[i] = static_cast<char>('a' + (i / 4096) % 26);
  router->handle("/big", [&](ResponseWriter& w, const Request&) {
    // Written in pieces without a declared length: more than the server buffers.
    for (size_t i = 0; i < big.size(); i += 100000) (void)w.write(std::string_view(big).substr(i, 100000));
  });
  router->handle("/declared", [](ResponseWriter& w, const Request&) {
    w.header().set("Content-Length", "10");
    (void)w.write("0123456789");
    EXPECT_TRUE(w.write("x").failed()) << "writing past the declared length must fail";
  });
  router->handle("/short", [](ResponseWriter& w, const Request&) {
    w.header().set("Content-Length", "10");
    (void)w.write("01234");
  });
  router->handle("/nocontent", [](ResponseWriter& w, const Request&) {
    w.writeHeader(204);
    EXPECT_TRUE(w.write("x").failed());
  });
  router->handle("/throws", [](ResponseWriter&, const Request&) { throw std::runtime_error("boom"); });
  // Once the head is out, header() gives the handler the fields as they went, the server's
  // Date among them.
  std::mutex seenMu;
  std::string dateSeen;
  router->handle("/after", [&](ResponseWriter& w, const Request&) {
    w.header().set("Content-Length", "1000");
    (void)w.write(std::string(1000, 'a'));
    std::lock_guard<std::mutex> lock(seenMu);
    dateSeen = w.header().get("Date");
  });
  running srv(router);

  rawClient c(srv.port);
  ASSERT_TRUE(c.send("GET /big HTTP/1.1\r\nHost: t\r\n\r\n"));
  auto res = c.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->header("Transfer-Encoding"), "chunked");
  EXPECT_TRUE(res->body == big);
  ASSERT_TRUE(c.send("GET /declared HTTP/1.1\r\nHost: t\r\n\r\n"));
  res = c.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "0123456789");
  ASSERT_TRUE(c.send("GET /nocontent HTTP/1.1\r\nHost: t\r\n\r\n"));
  res = c.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 204);
  EXPECT_FALSE(res->has("Content-Length"));
  ASSERT_TRUE(c.send("GET /after HTTP/1.1\r\nHost: t\r\n\r\n"));
  res = c.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body.size(), 1000u);
  {
    std::lock_guard<std::mutex> lock(seenMu);
    EXPECT_FALSE(dateSeen.empty());
    EXPECT_EQ(dateSeen, res->header("Date"));
  }
  ASSERT_TRUE(c.send("GET /short HTTP/1.1\r\nHost: t\r\n\r\n"));
  EXPECT_EQ(c.readToEnd().substr(0, 15), "HTTP/1.1 200 OK");  // then closed: the body fell short

  res = roundTrip(srv.port, "GET /throws HTTP/1.1\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 500);
  EXPECT_EQ(res->body, "internal server error\n");
}

// A handler takes the connection over: it reads the bytes that came after the request first,
// owns the socket after returning, and the server writes nothing more to it.
TEST(HttpServer, HijackHandsOverTheSocketWithBufferedBytes) {
  std::promise<std::shared_ptr<Conn>> taken;
  std::promise<std::string> readerDone;
  std::thread reader;
  auto router = std::make_shared<Router>();
  router->handle("/ws", [&](ResponseWriter& w, const Request&) {
    auto conn = w.hijack();
    ASSERT_TRUE(conn);
    EXPECT_FALSE(w.hijack()) << "a connection is taken over once";
    EXPECT_TRUE(w.write("late").failed()) << "the writer is dead after the takeover";
    EXPECT_TRUE(conn->write("HTTP/1.1 101 Switching Protocols\r\n\r\n", std::chrono::seconds(30)).ok());
    char buf[5];
    size_t got = 0;
    while (got < sizeof buf) {
      auto n = conn->read(buf + got, sizeof buf - got);
      ASSERT_TRUE(n.ok() && *n > 0);
      got += *n;
    }
    EXPECT_EQ(std::string(buf, 5), "early");
    // Keeps reading after the handler returned, until the connection is closed under it. The
    // thread object is in place before the test thread is told to go on (and later joins it).
    reader = std::thread([conn, &readerDone] {
      std::string seen;
      char b[64];
      for (;;) {
        auto n = conn->read(b, sizeof b);
        if (n.failed() || *n == 0) break;
        seen.append(b, *n);
        (void)conn->write("echo:" + std::string(b, *n), std::chrono::seconds(30));
      }
      readerDone.set_value(seen);
    });
    taken.set_value(conn);
  });
  router->handle("/late", [](ResponseWriter& w, const Request&) {
    w.writeHeader(200);
    EXPECT_FALSE(w.hijack()) << "no takeover once the response has begun";
  });
  running srv(router);

  rawClient c(srv.port);
  ASSERT_TRUE(c.send("GET /ws HTTP/1.1\r\nHost: t\r\nUpgrade: websocket\r\n\r\nearly"));
  const std::string switching = "HTTP/1.1 101 Switching Protocols\r\n\r\n";
  EXPECT_EQ(c.readExactly(switching.size()), switching);
  std::shared_ptr<Conn> conn = taken.get_future().get();
  ASSERT_TRUE(c.send("ping"));
  EXPECT_EQ(c.readExactly(9), "echo:ping");
  // A blocked read returns when another thread closes the connection.
  conn->close();
  conn->close();
  EXPECT_EQ(readerDone.get_future().get(), "ping");
  reader.join();
  EXPECT_TRUE(c.closedByPeer());

  auto late = roundTrip(srv.port, "GET /late HTTP/1.1\r\nHost: t\r\n\r\n");
  ASSERT_TRUE(late);
  EXPECT_EQ(late->status, 200);
}

TEST(HttpServer, IdleAndSlowConnectionsAreClosed) {
  ServerOptions o;
  o.idleTimeoutSeconds = 1;
  o.headerTimeoutSeconds = 1;
  o.readTimeoutSeconds = 1;
  running srv(o);
  rawClient idle(srv.port);
  ASSERT_TRUE(idle.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
  ASSERT_TRUE(idle.read());
  EXPECT_TRUE(idle.closedByPeer());  // after the idle timeout, with nothing sent

  rawClient slow(srv.port);
  ASSERT_TRUE(slow.send("GET / HTTP/1.1\r\nHo"));
  EXPECT_TRUE(slow.closedByPeer());  // the rest of the header never came
}

// At the connection cap the connection idle longest makes room for a new one; one in the
// middle of its request is not given up, even when it is the oldest.
TEST(HttpServer, AtTheCapTheLongestIdleConnectionMakesRoom) {
  ServerOptions o;
  o.threads = 1;
  o.maxConnections = 3;
  running srv(o);
  rawClient slow(srv.port);
  ASSERT_TRUE(slow.send("GET /slow HTTP/1.1\r\nHo"));
  rawClient kept(srv.port);  // idle on keep-alive after one answer
  ASSERT_TRUE(kept.send("GET /kept HTTP/1.1\r\nHost: t\r\n\r\n"));
  ASSERT_TRUE(kept.read());
  rawClient fresh(srv.port);  // never sends anything

  auto res = roundTrip(srv.port, "GET /new HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "GET /new ");
  EXPECT_TRUE(kept.closedByPeer());

  ASSERT_TRUE(slow.send("st: t\r\n\r\n"));
  res = slow.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "GET /slow ");
  ASSERT_TRUE(fresh.send("GET /fresh HTTP/1.1\r\nHost: t\r\n\r\n"));
  res = fresh.read();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body, "GET /fresh ");
}

TEST(HttpServer, StopsWithOpenConnections) {
  auto srv = std::make_unique<running>();
  rawClient idle(srv->port);
  ASSERT_TRUE(idle.send("GET / HTTP/1.1\r\nHost: t\r\n\r\n"));
  ASSERT_TRUE(idle.read());
  rawClient half(srv->port);
  ASSERT_TRUE(half.send("GET / HT"));
  srv.reset();  // must return although both connections are open
  EXPECT_TRUE(idle.closedByPeer());
  EXPECT_TRUE(half.closedByPeer());

  // Connections that arrive as the server stops, with several loops: one accepted just then
  // is on its way to a loop that may have finished already, and must be closed all the same.
  ServerOptions o;
  o.threads = 4;
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    auto late = std::make_unique<running>(o);
    std::vector<std::unique_ptr<rawClient>> clients;
    for (int i = 0; i < 8; ++i) {
      clients.push_back(std::make_unique<rawClient>(late->port));
      ASSERT_TRUE(clients.back()->send("GET / HT"));
    }
    late.reset();
    for (auto& c : clients) EXPECT_TRUE(c->closedByPeer());
  }
}

TEST(HttpServer, ListenAddressesAndErrors) {
  running srv;
  std::string taken = std::to_string(srv.port);
  struct tc {
    std::string addr, want;
  };
  const std::vector<tc> failures = {
      {"127.0.0.1:" + taken, "listen tcp 127.0.0.1:" + taken + ": bind: address already in use"},
      {":" + taken, "listen tcp :" + taken + ": bind: address already in use"},
      {"8085", "listen tcp: address 8085: missing port in address"},
      {"127.0.0.1:99999", "invalid port"},
      {"no-such-host.invalid:0", "listen tcp: lookup no-such-host.invalid: no such host"},
  };
  auto router = std::make_shared<Router>();
  router->handle("/", echo);
  for (const tc& c : failures) {
    SCOPED_TRACE(c.addr);
    auto s = Server::Start(c.addr, router);
    ASSERT_TRUE(s.failed());
    EXPECT_NE(s.error().message().find(c.want), std::string::npos) << s.error().message();
  }
  EXPECT_EQ(ListenAndServe("127.0.0.1:" + taken, router).message(),
            "listen tcp 127.0.0.1:" + taken + ": bind: address already in use");

  for (const char* addr : {"localhost:0", ":0", "127.0.0.1:0"}) {
    SCOPED_TRACE(addr);
    auto s = Server::Start(addr, router);
    ASSERT_TRUE(s.ok()) << s.error().message();
    auto res = roundTrip((*s)->port(), "GET /x HTTP/1.1\r\nHost: t\r\n\r\n");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "GET /x ");
  }
}

}  // namespace
}  // namespace vorn::http
