// Stopping a server without dropping its listening socket, and taking over a socket passed by
// the socket-activation convention: what a handover to another program is built from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/listen.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/raw_client.hpp"

namespace vorn::http {
namespace {

using namespace std::chrono_literals;
using testing::rawClient;

// "/slow" answers after `slowFor`, when the stop is well under way; anything else at once.
std::shared_ptr<Router> routes(std::chrono::milliseconds slowFor, std::string tag) {
  auto r = std::make_shared<Router>();
  r->handle("/slow", [slowFor, tag](ResponseWriter& w, const Request&) {
    std::this_thread::sleep_for(slowFor);
    (void)w.write("slow " + tag);
  });
  r->handle("/", [tag](ResponseWriter& w, const Request& q) { (void)w.write(tag + " " + q.path); });
  return r;
}

TEST(HttpStopper, StopsAcceptingDrainsAndKeepsTheSocketListening) {
  auto fd = listenTCP("127.0.0.1:0");
  ASSERT_TRUE(fd.ok()) << fd.error().message();
  int port = boundPort(*fd);

  Stopper stopper;
  auto first = std::async(std::launch::async, [&] { return Serve(*fd, routes(400ms, "one"), {}, &stopper); });

  // An idle keep-alive connection, one that has not sent anything yet, and a request in flight.
  rawClient idle(port);
  ASSERT_TRUE(idle.send("GET /a HTTP/1.1\r\nHost: t\r\n\r\n"));
  auto a = idle.read();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->body, "one /a");
  rawClient silent(port);
  rawClient busy(port);
  ASSERT_TRUE(busy.send("GET /slow HTTP/1.1\r\nHost: t\r\n\r\n"));
  std::this_thread::sleep_for(100ms);  // the slow handler is running

  auto began = std::chrono::steady_clock::now();
  stopper.stop(5s);
  // The idle connection is closed at once; the silent one may still send its first request.
  EXPECT_TRUE(idle.closedByPeer());
  ASSERT_TRUE(silent.send("GET /late HTTP/1.1\r\nHost: t\r\n\r\n"));
  auto late = silent.read();
  ASSERT_TRUE(late);
  EXPECT_EQ(late->body, "one /late");
  EXPECT_EQ(late->header("Connection"), "close");
  auto slow = busy.read();
  ASSERT_TRUE(slow);
  EXPECT_EQ(slow->body, "slow one");
  EXPECT_EQ(slow->header("Connection"), "close");
  EXPECT_TRUE(busy.closedByPeer());
  EXPECT_TRUE(first.get().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 4s) << "returned once drained, not at the bound";

  // Stopped, the socket still listens: a client connects and waits in the backlog, and whoever
  // serves the socket next answers it.
  rawClient queued(port);
  ASSERT_TRUE(queued.connected());
  ASSERT_TRUE(queued.send("GET /queued HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n"));
  stopper.reset();
  auto second = std::async(std::launch::async, [&] { return Serve(*fd, routes(0ms, "two"), {}, &stopper); });
  auto q = queued.read();
  ASSERT_TRUE(q);
  EXPECT_EQ(q->body, "two /queued");
  stopper.stop(1s);
  EXPECT_TRUE(second.get().ok());
  ::close(*fd);
}

// A handover: the connections the next server takes stay open and lose nothing. One idle
// between requests, one that has not sent a request yet, and one whose pipelined second request
// was already read with its first when the stop came: each is answered by the next server.
TEST(HttpStopper, AHandoverSetsConnectionsAsideForTheNextServe) {
  auto fd = listenTCP("127.0.0.1:0");
  ASSERT_TRUE(fd.ok()) << fd.error().message();
  int port = boundPort(*fd);

  Stopper stopper;
  auto first = std::async(std::launch::async, [&] { return Serve(*fd, routes(400ms, "one"), {}, &stopper); });
  rawClient idle(port);
  ASSERT_TRUE(idle.send("GET /a HTTP/1.1\r\nHost: t\r\n\r\n"));
  auto a = idle.read();
  ASSERT_TRUE(a);
  EXPECT_EQ(a->body, "one /a");
  rawClient silent(port);
  rawClient pipelined(port);
  ASSERT_TRUE(pipelined.send("GET /slow HTTP/1.1\r\nHost: t\r\n\r\nGET /after HTTP/1.1\r\nHost: t\r\n\r\n"));
  std::this_thread::sleep_for(100ms);  // the slow handler is running, /after waits behind it

  stopper.handOver(5s);
  // What was asked before the stop is answered, and the connection stays open for more.
  for (const char* want : {"slow one", "one /after"}) {
    auto r = pipelined.read();
    ASSERT_TRUE(r) << want;
    EXPECT_EQ(r->body, want);
    EXPECT_FALSE(r->has("Connection")) << want;
  }
  EXPECT_TRUE(first.get().ok());
  std::vector<int> kept = stopper.takeConnections();
  ASSERT_EQ(kept.size(), 3u);
  for (int c : kept) EXPECT_EQ(::fcntl(c, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no program started meanwhile gets it";
  EXPECT_TRUE(stopper.takeConnections().empty()) << "taken once";

  stopper.reset();
  auto second = std::async(std::launch::async, [&] { return Serve(*fd, routes(0ms, "two"), {}, &stopper, kept); });
  struct Next {
    rawClient& client;
    const char* target;
  };
  for (Next n : {Next{idle, "/b"}, Next{silent, "/first"}, Next{pipelined, "/next"}}) {
    ASSERT_TRUE(n.client.send(std::string("GET ") + n.target + " HTTP/1.1\r\nHost: t\r\n\r\n"));
    auto r = n.client.read();
    ASSERT_TRUE(r) << n.target;
    EXPECT_EQ(r->body, std::string("two ") + n.target);
  }
  stopper.stop(1s);
  EXPECT_TRUE(second.get().ok());
  ::close(*fd);
}

// Serve takes accepted connections as its own, whether their request came before or after.
TEST(HttpStopper, ServeAdoptsAcceptedConnections) {
  auto fd = listenTCP("127.0.0.1:0");
  ASSERT_TRUE(fd.ok());
  for (bool sentFirst : {true, false}) {
    rawClient client(boundPort(*fd));
    ASSERT_TRUE(client.connected());
    int accepted = -1;
    for (int i = 0; i < 200 && accepted < 0; ++i) {
      accepted = ::accept4(*fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) std::this_thread::sleep_for(5ms);
    }
    ASSERT_GE(accepted, 0);
    const std::string ask = "GET /adopted HTTP/1.1\r\nHost: t\r\n\r\n";
    if (sentFirst) {
      ASSERT_TRUE(client.send(ask));
    }
    Stopper stopper;
    auto served = std::async(std::launch::async, [&] { return Serve(*fd, routes(0ms, "new"), {}, &stopper, {accepted}); });
    if (!sentFirst) {
      ASSERT_TRUE(client.send(ask));
    }
    for (int round = 0; round < 2; ++round) {
      auto r = client.read();
      ASSERT_TRUE(r) << sentFirst;
      EXPECT_EQ(r->body, "new /adopted");
      if (round == 0) {
        ASSERT_TRUE(client.send(ask)) << "kept alive";
      }
    }
    stopper.stop(1s);
    EXPECT_TRUE(served.get().ok());
  }
  ::close(*fd);
}

TEST(HttpStopper, BoundEndsTheWaitAndAnEarlyStopEndsServeAtOnce) {
  auto fd = listenTCP("127.0.0.1:0");
  ASSERT_TRUE(fd.ok());
  Stopper stopper;
  auto served = std::async(std::launch::async, [&] { return Serve(*fd, routes(3s, "x"), {}, &stopper); });
  rawClient busy(boundPort(*fd));
  ASSERT_TRUE(busy.send("GET /slow HTTP/1.1\r\nHost: t\r\n\r\n"));
  std::this_thread::sleep_for(100ms);
  auto began = std::chrono::steady_clock::now();
  stopper.stop(300ms);
  EXPECT_TRUE(served.get().ok());
  EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);

  Stopper early;
  early.stop(1s);
  EXPECT_TRUE(Serve(*fd, routes(0ms, "y"), {}, &early).ok());
  ::close(*fd);
}

TEST(HttpStopper, InheritedListener) {
  auto made = listenTCP("127.0.0.1:0");
  ASSERT_TRUE(made.ok());
  // Out of the way of descriptor 3, which this test puts other things on.
  auto fd = std::make_optional(::fcntl(*made, F_DUPFD_CLOEXEC, 20));
  ::close(*made);
  int saved3 = ::fcntl(3, F_DUPFD_CLOEXEC, 10);  // whatever the test runner has on 3
  auto put = [](const char* pid, const char* fds) {
    pid ? setenv("LISTEN_PID", pid, 1) : unsetenv("LISTEN_PID");
    fds ? setenv("LISTEN_FDS", fds, 1) : unsetenv("LISTEN_FDS");
  };
  std::string self = std::to_string(getpid());

  put(nullptr, nullptr);
  EXPECT_EQ(*inheritedListener(), -1);
  put("1", "1");  // for another process
  EXPECT_EQ(*inheritedListener(), -1);
  EXPECT_EQ(getenv("LISTEN_FDS"), nullptr) << "removed even when not ours";

  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  ASSERT_EQ(::dup2(pipeFds[0], 3), 3);
  put(self.c_str(), "1");
  EXPECT_FALSE(inheritedListener().ok()) << "a pipe is no listening socket";

  ASSERT_EQ(::dup2(*fd, 3), 3);
  put(self.c_str(), "1");
  auto got = inheritedListener();
  ASSERT_TRUE(got.ok()) << got.error().message();
  EXPECT_EQ(*got, 3);
  EXPECT_EQ(getenv("LISTEN_PID"), nullptr);
  EXPECT_EQ(getenv("LISTEN_FDS"), nullptr);
  EXPECT_EQ(::fcntl(3, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(boundPort(3), boundPort(*fd));

  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(*fd);
  if (saved3 >= 0) {
    ::dup2(saved3, 3);
    ::close(saved3);
  } else {
    ::close(3);
  }
}

}  // namespace
}  // namespace vorn::http
