// Fuzzes the request path end to end: arbitrary bytes as one client connection's input, through
// the HTTP parser, clean-path redirects and the router set up as the dev server sets it up
// (POST /rsc, the quotes API, the page handler with the real render hook and document) over a
// small web root, so file serving with ranges and conditionals is reachable too. Any crash,
// hang or sanitizer report is a bug.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "cmd/examples/pellix/app/api.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/server_components.hpp"
#include "cmd/examples/pellix/server/document.hpp"
#include "platform/http/router.hpp"
#include "platform/http/serve_bytes.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "rsc/server.hpp"
#include "wasmdevserver/root_handler.hpp"

namespace {

// Made once per fuzzing process, removed when it ends.
std::string makeWebRoot() {
  static const vorn::path::testing::TempDir root("vorn-request-fuzz");
  const std::string dir = root.path.string();
  FILE* f = fopen((dir + "/app.css").c_str(), "w");
  fputs("body { color: red }\n", f);
  fclose(f);
  f = fopen((dir + "/app.wasm").c_str(), "w");
  for (int i = 0; i < 4096; ++i) fputc(i & 0xff, f);
  fclose(f);
  f = fopen((dir + "/index.html").c_str(), "w");
  fputs("<p>index</p>", f);
  fclose(f);
  return dir;
}

const vorn::http::Router& router() {
  static const auto r = [] {
    app::registerServerComponents();
    vorn::wasmdevserver::Config cfg;
    cfg.Dir = makeWebRoot();
    cfg.Render = app::render;
    cfg.Document = pellix::document;
    auto r = std::make_unique<vorn::http::Router>();
    r->handle("POST /rsc", vorn::rsc::Handler);
    app::apiRoutes(*r);
    r->handle("/", vorn::wasmdevserver::rootHandler(cfg));
    return r;
  }();
  return *r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The server's real default limits: a fault that only shows near them must be reachable.
  (void)vorn::http::ServeBytes(router(), std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
