#include "wasmdevserver/serve.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/flag/quote.hpp"
#include "platform/http/listen.hpp"
#include "platform/http/server.hpp"
#include "platform/log/log.hpp"
#include "rsc/server.hpp"
#include "wasmdevserver/client_js.hpp"
#include "wasmdevserver/fingerprint.hpp"
#include "wasmdevserver/handover.hpp"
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

namespace {

// How long a handover waits for the requests in flight before the new program takes over.
constexpr std::chrono::seconds kHandoverDrain{5};
// How long after a handover the browsers' reconnecting live-reload sockets still get the swap
// of a build they missed (their script retries every second).
constexpr std::chrono::seconds kReconnectWindow{10};

// Between the watch task, which finds the server program rebuilt, and the serving thread,
// which owns the listening socket and hands it over.
struct handoff {
  vorn::http::Stopper stopper;
  std::mutex mu;
  std::condition_variable done;
  std::optional<watchState> pending;

  // The watch task: stops the server and waits; back only when the handover failed.
  void request(watchState state) {
    {
      std::lock_guard<std::mutex> lock(mu);
      pending = std::move(state);
    }
    stopper.stop(kHandoverDrain);
    std::unique_lock<std::mutex> lock(mu);
    done.wait(lock, [this] { return !pending; });
  }

  // The serving thread, once Serve stopped: execs, or says why not and lets everything go on.
  void handOver(const std::string& program, int listenFd) {
    std::optional<watchState> state;
    {
      std::lock_guard<std::mutex> lock(mu);
      state = pending;
    }
    if (state) {
      Error err = execHandover(program, listenFd, *state);
      vorn::log::Print("handover failed, the old server goes on: " + err.message());
    }
    stopper.reset();
    std::lock_guard<std::mutex> lock(mu);
    pending.reset();
    done.notify_all();
  }
};

}  // namespace

Error Serve(Config cfg) {
  // Started by probeProgram: it only asks whether this program gets this far.
  if (probing()) std::_Exit(0);
  cfg = withDefaults(std::move(cfg));
  const bool handsOver = cfg.Watch && !cfg.ServerProgram.empty();
  // Before any thread or socket exists: the descriptors a handover passes stay free, and what
  // an earlier server handed over is taken in.
  if (handsOver) reserveHandoverDescriptors();
  auto inherited = vorn::http::inheritedListener();
  if (!inherited.ok()) return inherited.error();
  int listenFd = *inherited;
  std::optional<watchState> state = inheritedState();

  auto router = std::make_shared<vorn::http::Router>();
  std::shared_ptr<hub> h = newHub();
  h->setListenAddr(cfg.Addr);
  auto hand = std::make_shared<handoff>();

  if (cfg.Watch) {
    if (Error err = ensureShim(cfg.Dir); err.failed()) {
      vorn::log::Print("warning: could not stage wasm_exec.js: " + err.message());
    }
    if (state) {
      // The previous server built what the sources hold (or stored why it could not).
      if (!state->errorMessage.empty()) h->restoreErrorMessage(state->errorMessage);
      h->replayReloadFor(kReconnectWindow);
    } else if (cfg.Build) {
      // Before listening, so the first page a browser gets already has a client to load.
      if (!cfg.BuildNote.empty()) vorn::log::Print("first build: " + cfg.BuildNote + "…");
      BuildResult r = cfg.Build();
      if (cfg.FinishBuild) {
        // Before listening both parts must be done: the server may be about to hand over.
        BuildResult s = cfg.FinishBuild();
        if (r.error.ok() && !s.error.ok()) r = std::move(s);
      }
      if (r.error.failed()) {
        vorn::log::Print("initial build failed: " + r.error.message() + "\n" + r.output);
        h->setError(r.output);
      } else if (handsOver && listenFd < 0 && programChanged(cfg.ServerProgram)) {
        // Started as an older program than the sources build: run the fresh one instead.
        std::string output;
        Error err = probeProgram(cfg.ServerProgram, output);
        if (err.ok()) {
          vorn::log::Print("server program changed — handing over to the new build");
          err = execHandover(cfg.ServerProgram, -1, {fingerprint(cfg.WatchDirs), ""});
        }
        vorn::log::Print("handover failed, the old server goes on: " + err.message());
      }
    }
    router->handle("/livereload", [h](vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
      h->serveWS(w, r);
    });
    router->handle("/livereload.js", serveClientJS);
    // The first fingerprint is taken here, after the first build and before listening.
    auto w = std::make_shared<watcher>(cfg, h, state ? std::optional<int64_t>(state->fingerprint) : std::nullopt);
    if (handsOver) {
      w->onServerChanged([hand, h](int64_t fp) { hand->request({fp, h->errorMessage()}); });
    }
    std::thread([w] { w->run(); }).detach();
    vorn::log::Print("hot reload enabled (watching " + bracketList(cfg.WatchDirs) + ")");
  }

  // Server components wait for the render lock: off the I/O threads, so a burst of clicks
  // never stalls the files and pages of the other connections.
  router->handleBlocking("POST /rsc", vorn::rsc::Handler);

  if (cfg.Handle) cfg.Handle(*router);
  router->handle("/", rootHandler(cfg));

  vorn::log::Print("serving " + vorn::flag::Quote(cfg.Dir) + " on " + listenURL(cfg.Addr));
  if (listenFd < 0) {
    auto fd = vorn::http::listenTCP(cfg.Addr);
    if (!fd.ok()) return fd.error();
    listenFd = *fd;
  }
  for (;;) {
    Error err = vorn::http::Serve(listenFd, router, {}, &hand->stopper);
    if (!err.ok()) return err;
    // Stopped for a handover: on success this process is the new program from here on.
    hand->handOver(cfg.ServerProgram, listenFd);
  }
}

}  // namespace vorn::wasmdevserver
