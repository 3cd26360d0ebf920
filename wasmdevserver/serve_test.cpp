// Serve as a whole, not watching: the application's routes beside the page handler, the
// defaults, the start-up line, and the listener's error coming back.
#include "wasmdevserver/serve.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/http/reply.hpp"
#include "platform/http/testing/loopback_port.hpp"
#include "platform/log/testing/capture_stderr.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/testing/eventually.hpp"
#include "wasmdevserver/testing/ws_client.hpp"

namespace vorn::wasmdevserver {
namespace {

namespace fs = std::filesystem;

using vorn::http::testing::TakenLoopbackPort;

using vorn::log::testing::CaptureStderr;

TEST(Serve, Defaults) {
  Config c = withDefaults(Config{});
  EXPECT_EQ(c.Addr, ":8085");
  EXPECT_EQ(c.Dir, "./wwwroot");
  Config given;
  given.Addr = "127.0.0.1:9";
  given.Dir = "public";
  c = withDefaults(given);
  EXPECT_EQ(c.Addr, "127.0.0.1:9");
  EXPECT_EQ(c.Dir, "public");

  EXPECT_EQ(bracketList({}), "[]");
  EXPECT_EQ(bracketList({"app"}), "[app]");
  EXPECT_EQ(bracketList({"app", "wasm", "../../../rsc"}), "[app wasm ../../../rsc]");
}

TEST(Serve, ListenURLIsOneABrowserCanOpen) {
  struct Case {
    const char* addr;
    const char* want;
  } cases[] = {
      {":8085", "http://localhost:8085"},
      {"127.0.0.1:9000", "http://127.0.0.1:9000"},
      {"localhost:9000", "http://localhost:9000"},
      {"dev.example:80", "http://dev.example:80"},
      {"[::1]:9000", "http://[::1]:9000"},
      {"0.0.0.0:9000", "http://localhost:9000"},  // every interface: this machine is one
      {"[::]:9000", "http://localhost:9000"},
  };
  for (const Case& c : cases) EXPECT_EQ(listenURL(c.addr), c.want) << c.addr;
}

TEST(Serve, ReturnsTheListenError) {
  TakenLoopbackPort taken;
  int handled = 0;
  Config cfg;
  cfg.Addr = taken.addr();
  cfg.Handle = [&](vorn::http::Router&) { handled++; };
  Error err;
  std::string log = CaptureStderr([&] { err = Serve(cfg); });
  ASSERT_TRUE(err.failed());
  EXPECT_NE(err.message().find("address already in use"), std::string::npos) << err.message();
  // The socket is taken first: with the port in use nothing else is set up.
  EXPECT_EQ(handled, 0);
  // One line, after the date and time.
  ASSERT_GT(log.size(), 20u);
  EXPECT_EQ(log.substr(20), "serving \"./wwwroot\" on http://" + cfg.Addr + "\n");
}

TEST(Serve, ApplicationRoutesBesideThePageHandler) {
  // Serve never returns while it listens, so it runs on a thread that ends with the process.
  // A port that is free now is taken by Serve a moment later; the test waits until it answers.
  vorn::path::testing::TempDir tmp("vorn_serve");
  const std::string dir = tmp.path.string();
  std::ofstream(dir + "/hello.txt") << "hello";
  const int port = vorn::http::testing::FreeLoopbackPort();
  Config cfg;
  cfg.Addr = "127.0.0.1:" + std::to_string(port);
  cfg.Dir = dir;
  cfg.Handle = [](vorn::http::Router& r) {
    r.handle("GET /api/quotes", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
      w.header().set("Content-Type", "application/gob");
      (void)w.write("quotes");
    });
  };
  cfg.Render = [](const std::string& path) { return std::make_pair("<b>" + path + "</b>", true); };
  std::thread([cfg] { (void)Serve(cfg); }).detach();

  auto get = [&](const std::string& method, const std::string& target) {
    auto c = testing::wsClient::dial(port);
    if (!c) return std::string();
    c->send(method + " " + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: 0\r\n\r\n");
    return c->readToEnd();
  };
  ASSERT_TRUE(vorn::process::testing::Eventually([&] { return !get("GET", "/hello.txt").empty(); }));
  struct Case {
    std::string method, target, bodyEnd;
  };
  const Case cases[] = {
      {"GET", "/api/quotes", "\r\n\r\nquotes"},
      {"HEAD", "/api/quotes", "\r\n\r\n"},
      // A method the application's route does not take falls through to the page handler.
      {"POST", "/api/quotes", "<b>/api/quotes</b>"},
      {"GET", "/hello.txt", "\r\n\r\nhello"},
      {"GET", "/", "<b>/</b>"},
      // Serve takes only POST on "/rsc"; every other method there is a page request.
      {"GET", "/rsc", "<b>/rsc</b>"},
      // Not watching: no live-reload routes.
      {"GET", "/livereload", "<b>/livereload</b>"},
      {"GET", "/livereload.js", "<b>/livereload.js</b>"},
  };
  for (const Case& c : cases) {
    std::string r = get(c.method, c.target);
    EXPECT_EQ(r.rfind("HTTP/1.1 200 ", 0), 0u) << c.method << " " << c.target << "\n"
                                               << r;
    ASSERT_GE(r.size(), c.bodyEnd.size());
    EXPECT_EQ(r.substr(r.size() - c.bodyEnd.size()), c.bodyEnd) << c.method << " " << c.target;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace vorn::wasmdevserver
