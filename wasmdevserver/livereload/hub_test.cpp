// The hub over a real socket: the dev server's HTTP stack in front, hand-written WebSocket
// clients behind.
#include "wasmdevserver/livereload/hub.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/log/testing/capture_stderr.hpp"
#include "platform/process/testing/eventually.hpp"
#include "wasmdevserver/livereload/client_js.hpp"
#include "wasmdevserver/livereload/json_str.hpp"
#include "wasmdevserver/testing/ws_client.hpp"

namespace vorn::wasmdevserver::livereload {
namespace {

using testing::upgradeRequest;
using testing::wsClient;
using vorn::process::testing::Eventually;

struct HubServer {
  std::shared_ptr<hub> h;
  std::unique_ptr<vorn::http::Server> server;
  int port = 0;

  explicit HubServer(std::chrono::milliseconds sendTimeout = kSendTimeout) {
    h = newHub(sendTimeout);
    auto router = std::make_shared<vorn::http::Router>();
    router->handle("/livereload", [h = h](vorn::http::ResponseWriter& w,
                                          const vorn::http::Request& r) { h->serveWS(w, r); });
    router->handle("/livereload.js", [h = h](vorn::http::ResponseWriter& w,
                                             const vorn::http::Request& r) { h->serveClientJS(w, r); });
    server = vorn::http::testing::StartOnLoopback(router);
    port = server->port();
  }

  // A browser that completed the handshake and is in the hub's set (`expectClients` in all).
  std::unique_ptr<wsClient> connect(size_t expectClients, int rcvbuf = 0, const std::string& target = "/livereload") {
    auto c = wsClient::dial(port, rcvbuf);
    if (!c || !c->send(upgradeRequest(port, "", "dGhlIHNhbXBsZSBub25jZQ==", target))) {
      ADD_FAILURE() << "cannot connect";
      return nullptr;
    }
    std::string head = c->readHead();
    EXPECT_EQ(head.rfind("HTTP/1.1 101 ", 0), 0u) << head;
    // The handshake goes out before the client joins the set.
    EXPECT_TRUE(Eventually([&] { return h->clientCount() == expectClients; }));
    return c;
  }
};

std::string bytes(std::initializer_list<unsigned> b) {
  std::string s;
  for (unsigned v : b) s.push_back(static_cast<char>(v));
  return s;
}

std::string headerValue(const std::string& head, const std::string& name) {
  size_t at = head.find("\r\n" + name + ": ");
  if (at == std::string::npos) return "";
  at += name.size() + 4;
  return head.substr(at, head.find("\r\n", at) - at);
}

TEST(Hub, HandshakeAnswerIsExact) {
  HubServer s;
  auto c = wsClient::dial(s.port);
  ASSERT_TRUE(c && c->send(upgradeRequest(s.port)));
  EXPECT_EQ(c->readHead(),
            "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
            "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n");
  EXPECT_TRUE(Eventually([&] { return s.h->clientCount() == 1; }));
}

TEST(Hub, HandshakeAcceptsOrRefuses) {
  HubServer s;
  const std::string self = "Origin: http://127.0.0.1:" + std::to_string(s.port) + "\r\n";
  struct Case {
    const char* name;
    std::string headers;  // after Host
    int status;
    std::string body;
    std::string host = "";  // default: the server's own address
  } cases[] = {
      {"plain GET", "", 400, "expected websocket upgrade\n"},
      {"other protocol", "Upgrade: h2c\r\nConnection: Upgrade\r\n", 400,
       "expected websocket upgrade\n"},
      {"any case", "Upgrade: WebSocket\r\nConnection: Upgrade\r\n", 101, ""},
      {"token list", "Upgrade: h2c, websocket\r\nConnection: Upgrade\r\n", 101, ""},
      {"no key", "Upgrade: websocket\r\n", 101, ""},
      {"same origin", "Upgrade: websocket\r\n" + self, 101, ""},
      {"cross origin", "Upgrade: websocket\r\nOrigin: http://evil.example\r\n", 403, "forbidden\n"},
      {"other port", "Upgrade: websocket\r\nOrigin: http://127.0.0.1:1\r\n", 403, "forbidden\n"},
      {"opaque origin", "Upgrade: websocket\r\nOrigin: null\r\n", 403, "forbidden\n"},
      // A page served through a TLS proxy that passes the Host on.
      {"https page, same host", "Upgrade: websocket\r\nOrigin: https://127.0.0.1:" + std::to_string(s.port) + "\r\n",
       101, ""},
      {"https page, other host", "Upgrade: websocket\r\nOrigin: https://evil.example\r\n", 403, "forbidden\n"},
      {"https page, other port", "Upgrade: websocket\r\nOrigin: https://127.0.0.1:1\r\n", 403, "forbidden\n"},
      {"websocket scheme", "Upgrade: websocket\r\nOrigin: ws://127.0.0.1:" + std::to_string(s.port) + "\r\n",
       403, "forbidden\n"},
      // DNS rebinding: another site's name resolved to this machine; Host and Origin agree.
      {"rebound name", "Upgrade: websocket\r\nOrigin: http://evil.example:8085\r\n", 403, "forbidden\n",
       "evil.example:8085"},
      {"rebound name, no origin", "Upgrade: websocket\r\n", 403, "forbidden\n", "evil.example"},
      {"localhost", "Upgrade: websocket\r\nOrigin: http://localhost:8085\r\n", 101, "", "localhost:8085"},
      {"under .localhost", "Upgrade: websocket\r\n", 101, "", "app.localhost:8085"},
      {"IPv6 literal", "Upgrade: websocket\r\nOrigin: http://[::1]:8085\r\n", 101, "", "[::1]:8085"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto cl = wsClient::dial(s.port);
    ASSERT_TRUE(cl);
    std::string host = c.host.empty() ? "127.0.0.1:" + std::to_string(s.port) : c.host;
    ASSERT_TRUE(cl->send("GET /livereload HTTP/1.1\r\nHost: " + host + "\r\n" + c.headers + "\r\n"));
    std::string head = cl->readHead();
    EXPECT_EQ(head.rfind("HTTP/1.1 " + std::to_string(c.status) + " ", 0), 0u) << head;
    if (c.status == 101) {
      if (c.name == std::string("no key")) {
        EXPECT_EQ(headerValue(head, "Sec-WebSocket-Accept"), "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w=");
      }
      continue;
    }
    EXPECT_EQ(headerValue(head, "Content-Type"), "text/plain; charset=utf-8");
    EXPECT_EQ(headerValue(head, "X-Content-Type-Options"), "nosniff");
    auto body = cl->readN(std::stoul(headerValue(head, "Content-Length")));
    ASSERT_TRUE(body);
    EXPECT_EQ(*body, c.body);
  }
}

TEST(Hub, StoredErrorIsTheFirstMessageOfNewClients) {
  HubServer s;
  auto early = s.connect(1);

  s.h->setError("app/pages.cpp:7: error: \"x\" <undeclared>\n");
  const std::string err = errorMessageFor("app/pages.cpp:7: error: \"x\" <undeclared>\n");
  EXPECT_EQ(s.h->errorMessage(), err);
  auto f = early->readFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, err);  // broadcast to those already connected

  auto late = s.connect(2);
  f = late->readFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, err);  // and stored for those who come later

  s.h->clearError();
  EXPECT_EQ(s.h->errorMessage(), "");
  auto fresh = s.connect(3);
  s.h->broadcast(reloadMessage);
  for (auto* c : {early.get(), late.get(), fresh.get()}) {
    f = c->readFrame();
    ASSERT_TRUE(f);
    EXPECT_EQ(f->payload, reloadMessage);  // nothing was queued before it
  }
}

// After a handover the new server swaps the client in only in pages loaded before it took
// over (or before the reload it replays): a page loaded since is served the new client already,
// and a swap would only start it again. A script that does not say its page's age is taken for
// one of an old page.
TEST(Hub, AfterAHandoverOnlyPagesLoadedBeforeItSwap) {
  const std::string warnings = warningsMessageFor(1, "app/x.cpp:1:1: warning: w");
  struct Case {
    const char* name;
    bool handedOver;  // reloadOnJoinFor; otherwise replayReloadFor and a reload broadcast
  };
  for (const Case& c : {Case{"handed over before telling", true}, Case{"a reload replayed", false}}) {
    HubServer s;
    if (c.handedOver) {
      s.h->reloadOnJoinFor(std::chrono::seconds(10), warnings);
    } else {
      s.h->replayReloadFor(std::chrono::seconds(10));
      s.h->broadcast(reloadMessage);
    }
    // Whatever loads from now on is later than the reload.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto open = s.connect(1, 0, "/livereload?age=60000");
    auto unsaid = s.connect(2, 0, "/livereload");
    auto fresh = s.connect(3, 0, "/livereload?age=20");
    for (auto* b : {open.get(), unsaid.get()}) {
      auto f = b->readFrame();
      ASSERT_TRUE(f) << c.name;
      EXPECT_EQ(f->payload, reloadMessage) << c.name;
      if (c.handedOver) {
        f = b->readFrame();
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(f->payload, warnings) << c.name;
      }
    }
    s.h->broadcast(buildingMessage);
    auto f = fresh->readFrame();
    ASSERT_TRUE(f) << c.name;
    EXPECT_EQ(f->payload, buildingMessage) << c.name << ": nothing was sent to the fresh page before it";
  }
}

TEST(Hub, BroadcastReachesEveryClientAtEveryLengthBoundary) {
  HubServer s;
  auto a = s.connect(1);
  auto b = s.connect(2);
  struct Case {
    size_t n;
    std::string header;
  } cases[] = {
      {125, bytes({0x81, 0x7d})},
      {126, bytes({0x81, 0x7e, 0x00, 0x7e})},
      {65535, bytes({0x81, 0x7e, 0xff, 0xff})},
      {65536, bytes({0x81, 0x7f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00})},
  };
  for (const auto& c : cases) {
    std::string msg(c.n, 'm');
    msg.front() = '{';
    msg.back() = '}';
    // Read while broadcasting: a 64 KiB frame need not fit the socket buffers of two clients.
    std::thread sender([&] { s.h->broadcast(msg); });
    for (auto* cl : {a.get(), b.get()}) {
      auto f = cl->readFrame();
      ASSERT_TRUE(f);
      EXPECT_EQ(f->header, c.header) << "n = " << c.n;
      EXPECT_EQ(f->payload, msg) << "n = " << c.n;
    }
    sender.join();
  }
  EXPECT_EQ(s.h->clientCount(), 2u);
}

TEST(Hub, ClientLeavesWhenItsStreamEnds) {
  HubServer s;
  auto stays = s.connect(1);
  auto leaves = s.connect(2);
  // A masked close frame and some noise: discarded like everything a browser sends.
  ASSERT_TRUE(leaves->send(bytes({0x88, 0x82, 1, 2, 3, 4, 0x02, 0xea}) + "junk"));
  leaves->shutdownWrite();
  EXPECT_TRUE(Eventually([&] { return s.h->clientCount() == 1; }));
  EXPECT_EQ(leaves->readToEnd(), "");  // closed by the server, nothing sent after

  s.h->broadcast(reloadMessage);
  auto f = stays->readFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, reloadMessage);
}

// Ten browsers that never read and one that does: the reader gets every message, in order and
// within a second, while the stalled ones fill their buffers, run out of time and are dropped.
TEST(Hub, StalledBrowsersHoldUpNobody) {
  HubServer s(std::chrono::milliseconds(300));
  std::vector<std::unique_ptr<wsClient>> stalled;
  for (size_t i = 0; i < 10; ++i) stalled.push_back(s.connect(i + 1, 4096));
  auto live = s.connect(11);

  constexpr int kMessages = 40;  // 10 MB: far more than the stalled sockets' buffers take
  std::vector<std::string> messages;
  for (int i = 0; i < kMessages; ++i) messages.push_back(std::string(256 * 1024, static_cast<char>('a' + i % 26)));
  std::atomic<int> received{0};
  std::atomic<bool> inOrder{true};
  std::thread reader([&] {
    while (received < kMessages) {
      auto f = live->readFrame();
      if (!f) return;
      if (f->payload != messages[received]) inOrder = false;
      ++received;
    }
  });
  for (const auto& m : messages) s.h->broadcast(m);
  EXPECT_TRUE(Eventually([&] { return received == kMessages; }, std::chrono::seconds(1)))
      << received << " of " << kMessages << " within a second";
  reader.join();
  EXPECT_TRUE(inOrder);
  EXPECT_TRUE(Eventually([&] { return s.h->clientCount() == 1; }));
  s.h->broadcast("end");
  auto f = live->readFrame();
  ASSERT_TRUE(f);
  EXPECT_EQ(f->payload, "end");
}

}  // namespace
// A refused host is said once in the log (per host), and the script served to a page of that
// host carries the same words; a trusted host gets the script unchanged.
TEST(Hub, ARefusedHostIsSaidOnceInTheLogAndToItsPage) {
  HubServer s;
  s.h->setListenAddr(":8085");
  auto get = [&](const std::string& target, const std::string& host, const std::string& extra = "") {
    auto c = wsClient::dial(s.port);
    EXPECT_TRUE(c && c->send("GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\nConnection: close\r\n" + extra + "\r\n"));
    return c ? c->readToEnd() : std::string();
  };
  const std::string said = refusedHostMessage("devbox:8085", ":8085");
  std::string script;
  std::string log = vorn::log::testing::CaptureStderr([&] {
    for (int i = 0; i < 3; i++) EXPECT_EQ(get("/livereload", "devbox:8085", "Upgrade: websocket\r\n").rfind("HTTP/1.1 403 ", 0), 0u);
    script = get("/livereload.js", "DevBox:8085");
    (void)get("/livereload", "other.example:8085", "Upgrade: websocket\r\n");
  });
  std::vector<std::string> lines;
  for (size_t at = 0; at < log.size();) {
    size_t end = log.find('\n', at);
    lines.push_back(log.substr(at + 20, end - at - 20));  // after the date and time
    at = end + 1;
  }
  ASSERT_EQ(lines.size(), 2u) << log;
  EXPECT_EQ(lines[0], said);
  EXPECT_EQ(lines[1], refusedHostMessage("other.example:8085", ":8085"));
  const std::string body = script.substr(script.find("\r\n\r\n") + 4);
  EXPECT_EQ(body, "window.__vornLiveReloadRefused = " + jsonStr(refusedHostMessage("DevBox:8085", ":8085")) + ";\n" +
                      std::string(liveReloadScript));
  const std::string trusted = get("/livereload.js", "127.0.0.1:8085");
  EXPECT_EQ(trusted.substr(trusted.find("\r\n\r\n") + 4), liveReloadScript);
}

}  // namespace vorn::wasmdevserver::livereload
