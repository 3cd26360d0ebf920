#include "wasmdevserver/handover/session.hpp"

#include <chrono>
#include <cstdlib>
#include <utility>

#include "platform/http/listen.hpp"
#include "platform/log/log.hpp"
#include "wasmdevserver/full_stack_build.hpp"

namespace vorn::wasmdevserver::handover {

namespace {

// How long a handover waits for the requests in flight before the new program takes over.
constexpr std::chrono::seconds kHandoverDrain{5};

}  // namespace

session::session(std::string program, bool handsOver, int listenFd, std::optional<inheritance> inherited)
    : program_(std::move(program)),
      handsOver_(handsOver),
      socketHandedOver_(listenFd >= 0),
      listenFd_(listenFd),
      inherited_(inherited ? std::optional<watchState>(std::move(inherited->state)) : std::nullopt),
      connections_(inherited ? std::move(inherited->connections) : std::vector<int>()) {}

Error session::listen(const std::string& addr) {
  if (listenFd_ >= 0) return {};
  VORN_ASSIGN_OR_RETURN(listenFd_, vorn::http::listenTCP(addr));
  return {};
}

Result<std::shared_ptr<session>> session::begin(const Config& cfg) {
  // Started by probeProgram: it only asks whether this program gets this far.
  if (probing()) std::_Exit(0);
  std::string program = cfg.FullStack ? cfg.FullStack->serverProgram() : std::string();
  const bool handsOver = cfg.Watch && !program.empty();
  // Before any thread or socket exists: the descriptors a handover passes stay free, and what
  // an earlier server handed over is taken in.
  if (handsOver) reserveHandoverDescriptors();
  VORN_ASSIGN_OR_RETURN(const int inherited, vorn::http::inheritedListener());
  return std::make_shared<session>(std::move(program), handsOver, inherited, inheritedState());
}

void session::afterFirstBuild(const std::function<int64_t()>& fingerprint) {
  if (!handsOver_ || socketHandedOver_) return;
  switch (compareProgram(program_)) {
    case rebuilt::unchanged:
      return;
    case rebuilt::otherProgram:
      sayNotTheProgram(program_);
      return;
    case rebuilt::changed:
      break;
  }
  // Started as an older program than the sources build: run the fresh one instead.
  std::string output;
  Error err = probeProgram(program_, output);
  if (err.ok()) {
    vorn::log::Print("server program changed — handing over to the new build");
    // The socket goes with it, as in any handover: the port is never free in between.
    err = execHandover(program_, listenFd_, {fingerprint(), "", false, ""});
  }
  vorn::log::Print("handover failed, the old server goes on: " + err.message());
}

void session::request(watchState state) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    pending_ = std::move(state);
  }
  stopper_.handOver(kHandoverDrain);
  std::unique_lock<std::mutex> lock(mu_);
  done_.wait(lock, [this] { return !pending_; });
}

void session::handOver(const std::vector<int>& connections) {
  std::optional<watchState> state;
  {
    std::lock_guard<std::mutex> lock(mu_);
    state = pending_;
  }
  if (state) {
    Error err = execHandover(program_, listenFd_, *state, connections);
    vorn::log::Print("handover failed, the old server goes on: " + err.message());
  }
  stopper_.reset();
  std::lock_guard<std::mutex> lock(mu_);
  pending_.reset();
  done_.notify_all();
}

Error session::serve(const std::string& addr, std::shared_ptr<vorn::http::Router> router) {
  VORN_TRY(listen(addr));
  std::vector<int> connections = std::move(connections_);
  for (;;) {
    VORN_TRY(vorn::http::Serve(listenFd_, router, {}, &stopper_, std::move(connections)));
    // Stopped for a handover: on success this process is the new program from here on, else
    // the next Serve takes the connections back.
    connections = stopper_.takeConnections();
    handOver(connections);
  }
}

}  // namespace vorn::wasmdevserver::handover
