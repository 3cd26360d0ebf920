// A small server for the live-reload browser test: test pages that load the real live-reload
// script, the real hub on "/livereload", and control routes through which the test pushes
// messages to the connected pages.
//
//   livereload_test_server ADDR [STORED_ERROR]
//
// Prints "listening PORT" once it accepts connections, and runs until its standard input ends.
// With STORED_ERROR the hub starts with that build output stored, as after a failed first build.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "wasmdevserver/livereload/client_js.hpp"
#include "wasmdevserver/livereload/hub.hpp"

namespace {

using vorn::http::Request;
using vorn::http::ResponseWriter;

std::string page(const std::string& head) {
  return "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>live reload</title>" + head +
         "</head>\n<body><div id=\"app\"><p>the application</p></div>\n"
         "<script src=\"/livereload.js\"></script>\n</body></html>\n";
}

// A stand-in for the browser client: records every step of a hot swap in window.__log.
const char* swappingClient = R"(<script>
window.__log = [];
window.__orvikPrepare = function () {
  __log.push("prepare");
  return new Promise(function (resolve) {
    setTimeout(function () {
      __log.push("prepared");
      resolve(function start() {
        __log.push("start overlay=" + !!document.getElementById("__orvik_error"));
      });
    }, 50);
  });
};
window.__orvikDispose = function () {
  __log.push("dispose");
  throw new Error("dispose failed");
};
</script>)";

// A client whose first swap takes longer to prepare than the second: two builds told quickly one
// after the other must still start in the order they were told.
const char* slowThenFastClient = R"(<script>
window.__log = [];
window.__prepares = 0;
window.__orvikPrepare = function () {
  var n = ++window.__prepares;
  __log.push("prepare " + n);
  return new Promise(function (resolve) {
    setTimeout(function () {
      __log.push("prepared " + n);
      resolve(function start() { __log.push("start " + n); });
    }, n === 1 ? 300 : 10);
  });
};
</script>)";

const char* failingClient = R"(<script>
window.__orvikPrepare = function () { return Promise.reject(new Error("no new client")); };
</script>)";

void text(ResponseWriter& w, const std::string& body, const char* type = "text/plain") {
  w.header().set("Content-Type", type);
  w.header().set("Cache-Control", "no-store");
  (void)w.write(body);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s ADDR [STORED_ERROR]\n", argv[0]);
    return 2;
  }
  auto hub = vorn::wasmdevserver::livereload::newHub();
  if (argc > 2) hub->setError(argv[2]);

  // serveWS adds the browser before it returns, so once this count moves a broadcast reaches
  // that browser.
  auto upgrades = std::make_shared<std::atomic<int>>(0);

  auto router = std::make_shared<vorn::http::Router>();
  router->handle("/livereload", [hub, upgrades](ResponseWriter& w, const Request& r) {
    hub->serveWS(w, r);
    ++*upgrades;
  });
  router->handle("/livereload.js", [hub](ResponseWriter& w, const Request& r) { hub->serveClientJS(w, r); });
  router->handle("/", [](ResponseWriter& w, const Request&) {
    text(w, page(""), "text/html; charset=utf-8");
  });
  router->handle("/swap", [](ResponseWriter& w, const Request&) {
    text(w, page(swappingClient), "text/html; charset=utf-8");
  });
  router->handle("/twoswaps", [](ResponseWriter& w, const Request&) {
    text(w, page(slowThenFastClient), "text/html; charset=utf-8");
  });
  router->handle("/failswap", [](ResponseWriter& w, const Request&) {
    text(w, page(failingClient), "text/html; charset=utf-8");
  });

  // Control routes for the test driver.
  router->handle("POST /broadcast", [hub](ResponseWriter& w, const Request& r) {
    hub->broadcast(r.body);
    text(w, "ok");
  });
  router->handle("POST /error", [hub](ResponseWriter& w, const Request& r) {
    hub->setError(r.body);
    text(w, "ok");
  });
  router->handle("GET /upgrades", [upgrades](ResponseWriter& w, const Request&) {
    text(w, std::to_string(upgrades->load()));
  });

  auto server = vorn::http::Server::Start(argv[1], router);
  if (server.failed()) {
    std::fprintf(stderr, "listen: %s\n", server.error().message().c_str());
    return 1;
  }
  std::printf("listening %d\n", (*server)->port());
  std::fflush(stdout);

  char buf[256];
  while (::read(0, buf, sizeof buf) > 0) {
  }
  // The browsers' connections and their readers go with the process; there is nothing to save.
  ::_exit(0);
}
