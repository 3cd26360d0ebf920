// Fuzzes the request loop: arbitrary bytes as one client connection's input, through parsing,
// clean-path redirects, routing and file serving, with takeover in the mix. Any crash, hang or
// sanitizer report is a bug; answers themselves are not checked beyond being produced.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/file_server.hpp"
#include "platform/http/reply.hpp"
#include "platform/http/router.hpp"
#include "platform/http/serve_bytes.hpp"

namespace {

// A tiny web root so file serving, ranges and conditional requests are reachable.
std::string makeRoot() {
  char tmpl[] = "/tmp/vorn-http-fuzz-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  FILE* f = fopen((dir + "/app.css").c_str(), "w");
  fputs("body { color: red }\n", f);
  fclose(f);
  f = fopen((dir + "/data.bin").c_str(), "w");
  for (int i = 0; i < 4096; ++i) fputc(i & 0xff, f);
  fclose(f);
  return dir;
}

const vorn::http::Router& router() {
  static const std::string root = makeRoot();
  static const auto r = [] {
    auto r = std::make_unique<vorn::http::Router>();
    r->handle("POST /rsc", [](vorn::http::ResponseWriter& w, const vorn::http::Request& req) {
      w.header().set("Content-Type", "application/octet-stream");
      (void)w.write(req.body.substr(0, 64));
    });
    r->handle("/livereload", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
      auto conn = w.hijack();
      if (!conn) return vorn::http::Error(w, "hijacking unsupported", 500);
      char buf[256];
      (void)conn->write("HTTP/1.1 101 Switching Protocols\r\n\r\n", std::chrono::milliseconds(100));
      (void)conn->read(buf, sizeof buf);
    });
    r->handle("GET /api/quotes", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
      (void)w.write("quotes");
    });
    r->handle("/", [](vorn::http::ResponseWriter& w, const vorn::http::Request& req) {
      if (req.path == "/app.css" || req.path == "/data.bin" || req.path == "/index.html") {
        vorn::http::ServeFile(w, req, root + req.path);
        return;
      }
      (void)w.write("<!DOCTYPE html>page");
    });
    return r;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vorn::http::ServerOptions opts;
  opts.maxHeaderBytes = 16 << 10;
  opts.maxBodyBytes = 64 << 10;
  (void)vorn::http::ServeBytes(router(), std::string_view(reinterpret_cast<const char*>(data), size), opts);
  return 0;
}
