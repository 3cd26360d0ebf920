#include "wasmdevserver/serve.hpp"

#include <memory>
#include <thread>
#include <utility>

#include "platform/flag/quote.hpp"
#include "platform/http/server.hpp"
#include "platform/log/log.hpp"
#include "rsc/server.hpp"
#include "wasmdevserver/client_js.hpp"
#include "wasmdevserver/hub.hpp"
#include "wasmdevserver/root_handler.hpp"
#include "wasmdevserver/shim.hpp"
#include "wasmdevserver/watch_loop.hpp"

namespace vorn::wasmdevserver {

Config withDefaults(Config cfg) {
  if (cfg.Addr.empty()) cfg.Addr = ":8085";
  if (cfg.Dir.empty()) cfg.Dir = "./wwwroot";
  return cfg;
}

std::string listenURL(const std::string& addr) {
  // An empty host, or one that stands for every interface, is not a place a browser can go;
  // this machine's own name is.
  const size_t colon = addr.rfind(':');
  const std::string host = colon == std::string::npos ? addr : addr.substr(0, colon);
  if (host.empty() || host == "0.0.0.0" || host == "[::]") {
    return "http://localhost" + (colon == std::string::npos ? std::string() : addr.substr(colon));
  }
  return "http://" + addr;
}

std::string bracketList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) {
    if (i > 0) out += ' ';
    out += items[i];
  }
  return out + "]";
}

Error Serve(Config cfg) {
  cfg = withDefaults(std::move(cfg));
  auto router = std::make_shared<vorn::http::Router>();
  std::shared_ptr<hub> h = newHub();
  h->setListenAddr(cfg.Addr);

  if (cfg.Watch) {
    if (Error err = ensureShim(cfg.Dir); err.failed()) {
      vorn::log::Print("warning: could not stage wasm_exec.js: " + err.message());
    }
    // Before listening, so the first page a browser gets already has a client to load.
    if (cfg.Build) {
      BuildResult r = cfg.Build();
      if (r.error.failed()) {
        vorn::log::Print("initial build failed: " + r.error.message() + "\n" + r.output);
        h->setError(r.output);
      }
    }
    router->handle("/livereload", [h](vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
      h->serveWS(w, r);
    });
    router->handle("/livereload.js", serveClientJS);
    // The first fingerprint is taken here, after the first build and before listening.
    auto w = std::make_shared<watcher>(cfg, h);
    std::thread([w] { w->run(); }).detach();
    vorn::log::Print("hot reload enabled (watching " + bracketList(cfg.WatchDirs) + ")");
  }

  router->handle("POST /rsc", vorn::rsc::Handler);

  if (cfg.Handle) cfg.Handle(*router);
  router->handle("/", rootHandler(cfg));

  vorn::log::Print("serving " + vorn::flag::Quote(cfg.Dir) + " on " + listenURL(cfg.Addr));
  return vorn::http::ListenAndServe(cfg.Addr, router);
}

}  // namespace vorn::wasmdevserver
