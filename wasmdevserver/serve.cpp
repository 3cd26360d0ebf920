#include "wasmdevserver/serve.hpp"

#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "platform/http/server.hpp"
#include "platform/log/log.hpp"
#include "platform/text/quote.hpp"
#include "rsc/server.hpp"
#include "wasmdevserver/appbuild/shim.hpp"
#include "wasmdevserver/full_stack_build.hpp"
#include "wasmdevserver/handover/session.hpp"
#include "wasmdevserver/livereload/client_js.hpp"
#include "wasmdevserver/livereload/hub.hpp"
#include "wasmdevserver/root_handler.hpp"
#include "wasmdevserver/watch/compiler_warnings.hpp"
#include "wasmdevserver/watch/fingerprint.hpp"
#include "wasmdevserver/watch/watch_loop.hpp"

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

namespace {

// How long after a handover the browsers' reconnecting live-reload sockets still get the swap
// of a build they missed (their script retries every second).
constexpr std::chrono::seconds kReconnectWindow{10};

std::string servingLine(const Config& cfg) {
  return "serving " + vorn::text::Quote(cfg.Dir) + " on " + listenURL(cfg.Addr);
}

// Watch mode's part of the start: the shim, the first build (or what the previous server
// handed over), the live-reload routes and the watch task.
void startWatching(const Config& cfg, const std::shared_ptr<livereload::hub>& h, vorn::http::Router& router,
                   const std::shared_ptr<handover::session>& hand) {
  const std::optional<handover::watchState>& state = hand->inherited();
  if (Error err = appbuild::ensureShim(cfg.Dir); err.failed()) {
    vorn::log::Print("warning: could not stage wasm_exec.js: " + err.message());
  } else if (!state) {
    // Once per start of the dev server, not again at every handover: the program before said
    // it, and the open pages wait for this program to serve (the look runs a program).
    if (std::string stale = appbuild::staleShimNotice(cfg.Dir); !stale.empty()) vorn::log::Print(stale);
  }
  if (state) {
    // The previous server built what the sources hold (or stored why it could not).
    if (!state->errorMessage.empty()) h->restoreErrorMessage(state->errorMessage);
    if (state->reload) {
      h->reloadOnJoinFor(kReconnectWindow, state->warnings);
    } else {
      h->replayReloadFor(kReconnectWindow);
    }
    // The previous program's helpers ended with it; this one's load while nothing is built.
    if (cfg.FullStack) cfg.FullStack->warm();
  } else if (cfg.Build) {
    // Before serving, so the first page a browser gets already has a client to load.
    const std::string note = cfg.FullStack ? cfg.FullStack->note() : std::string();
    if (!note.empty()) vorn::log::Print("first build: " + note + "…");
    BuildResult r = cfg.Build();
    watch::CompilerWarnings warnings = watch::compilerWarnings(r.output);
    if (cfg.FullStack) {
      // Before serving both parts must be done: the server may be about to hand over.
      BuildResult s = cfg.FullStack->finish();
      if (r.error.ok() && !s.error.ok()) r = std::move(s);
      if (r.error.ok()) cfg.FullStack->publish();
      watch::mergeWarnings(warnings, watch::compilerWarnings(s.output));
    }
    if (r.error.failed()) {
      vorn::log::Print("initial build failed: " + r.error.message() + "\n" + r.output);
      h->setError(r.output);
    } else {
      // No browser listens yet: the log is where they are seen.
      if (warnings.count() > 0) vorn::log::Print(watch::warningsLogText(warnings));
      hand->afterFirstBuild([&cfg] { return watch::fingerprint(cfg.WatchDirs); });
    }
  }
  router.handle("/livereload", [h](vorn::http::ResponseWriter& w, const vorn::http::Request& r) { h->serveWS(w, r); });
  router.handle("/livereload.js", [h](vorn::http::ResponseWriter& w, const vorn::http::Request& r) { h->serveClientJS(w, r); });
  // The first fingerprint is taken here, after the first build and before serving.
  auto w = std::make_shared<watch::watcher>(cfg, h, state ? std::optional<int64_t>(state->fingerprint) : std::nullopt);
  if (hand->handsOver()) {
    w->onServerChanged([hand, h](int64_t fp, bool reload, const std::string& warnings) {
      hand->request({fp, h->errorMessage(), reload, warnings});
    });
  }
  std::thread([w] { w->run(); }).detach();
  vorn::log::Print("hot reload enabled (watching " + bracketList(cfg.WatchDirs) + ")");
}

}  // namespace

Error Serve(Config cfg) {
  cfg = withDefaults(std::move(cfg));
  VORN_ASSIGN_OR_RETURN(const std::shared_ptr<handover::session> hand, handover::session::begin(cfg));
  // The socket first: a port in use must fail before the shim or a build touches the web root,
  // which may be that of the server already listening there. Said as it always was: the
  // start-up line, then the error.
  if (Error err = hand->listen(cfg.Addr); err.failed()) {
    vorn::log::Print(servingLine(cfg));
    return err;
  }

  auto router = std::make_shared<vorn::http::Router>();
  std::shared_ptr<livereload::hub> h = livereload::newHub();
  h->setListenAddr(cfg.Addr);
  if (cfg.Watch) startWatching(cfg, h, *router, hand);

  // Server components wait for the render lock: off the I/O threads, so a burst of clicks
  // never stalls the files and pages of the other connections.
  router->handleBlocking("POST /rsc", vorn::rsc::Handler);

  if (cfg.Handle) cfg.Handle(*router);
  router->handle("/", rootHandler(cfg));

  vorn::log::Print(servingLine(cfg));
  return hand->serve(cfg.Addr, router);
}

}  // namespace vorn::wasmdevserver
