#include "wasmdevserver/watch/watch_loop.hpp"

#include <utility>

#include "platform/log/log.hpp"
#include "wasmdevserver/full_stack_build.hpp"
#include "wasmdevserver/handover/handover.hpp"
#include "wasmdevserver/watch/fingerprint.hpp"

namespace vorn::wasmdevserver::watch {

using livereload::buildingMessage;
using livereload::hub;
using livereload::reloadMessage;

namespace {

// Logs `logged` (a count line, then the diagnostics) and shows `all` to the browsers; nothing
// when nothing is to be logged.
void reportWarnings(const CompilerWarnings& logged, const CompilerWarnings& all, hub& h) {
  if (logged.count() == 0) return;
  vorn::log::Print(warningsLogText(logged));
  h.broadcast(livereload::warningsMessageFor(all.count(), all.text()));
}

}  // namespace

watcher::watcher(Config cfg, std::shared_ptr<hub> h, std::optional<int64_t> start)
    : cfg_(std::move(cfg)),
      hub_(std::move(h)),
      events_(std::make_unique<treeEvents>(cfg_.WatchDirs)),
      previous_(start ? *start : fingerprint(cfg_.WatchDirs)) {
  if (cfg_.FullStack) cfg_.FullStack->onServerEnd([events = events_.get()] { events->wake(); });
}

watcher::~watcher() {
  if (cfg_.FullStack) cfg_.FullStack->onServerEnd(nullptr);
}

void watcher::onServerChanged(std::function<void(int64_t, bool, const std::string&)> handOver) {
  handOver_ = std::move(handOver);
}

bool watcher::poll() {
  int64_t current = fingerprint(cfg_.WatchDirs);
  // Whatever the build does, the next poll compares against the tree as it was before the
  // build started: changes made during the build are then seen once more.
  bool changed = current != previous_;
  previous_ = current;
  if (changed) build();
  // After the build: a server program still compiling must not hold up the client of a save,
  // and one that ended meanwhile is superseded by the server step this build queued.
  settleServer();
  return changed;
}

void watcher::build() {
  vorn::log::Print("change detected, rebuilding…");
  hub_->broadcast(buildingMessage);
  if (!cfg_.Build) return;
  BuildResult r = cfg_.Build();
  if (r.error.failed()) {
    pending_.reset();
    vorn::log::Print("build failed: " + r.error.message() + "\n" + r.output);
    hub_->setError(r.output);
    return;
  }
  warnings_ = compilerWarnings(r.output);
  if (holdsForServer()) {
    // The browsers are told once both halves are ready: a new client must not run beside the
    // old server's components, nor swap in at all when the server half fails.
    pending_ = warnings_;
    return;
  }
  reloadClients(warnings_);
}

bool watcher::holdsForServer() const { return cfg_.FullStack && !cfg_.FullStack->serverProgram().empty(); }

void watcher::reloadClients(const CompilerWarnings& logged) {
  vorn::log::Print("rebuild ok — reloading clients");
  hub_->clearError();
  hub_->broadcast(reloadMessage);
  reportWarnings(logged, warnings_, *hub_);
}

void watcher::settleServer() {
  if (!cfg_.FullStack) return;
  std::optional<BuildResult> s = cfg_.FullStack->serverEnded();
  if (!s) return;
  std::optional<CompilerWarnings> pending = std::exchange(pending_, std::nullopt);
  if (!s->error.ok()) {
    vorn::log::Print("build failed: " + s->error.message() + "\n" + s->output);
    hub_->setError(s->output);
    return;
  }
  // What the browsers are shown with the reload: the client part's warnings alone, then with
  // the server's added, as if the two parts had reported one after the other.
  const CompilerWarnings clientAll = warnings_;
  CompilerWarnings added;
  mergeWarnings(added, compilerWarnings(s->output));
  CompilerWarnings onlyServer;
  for (const std::string& w : added.items) {
    CompilerWarnings one{{w}};
    if (mergeWarnings(warnings_, one)) onlyServer.items.push_back(w);
  }
  const std::string program = cfg_.FullStack->serverProgram();
  const handover::rebuilt r =
      handOver_ && !program.empty() ? handover::compareProgram(program) : handover::rebuilt::unchanged;
  if (r == handover::rebuilt::otherProgram) handover::sayNotTheProgram(program);
  if (r == handover::rebuilt::changed) {
    // A program that faults before it could serve must not be handed the socket: the old
    // server would be gone with nothing in its place.
    std::string printed;
    if (Error err = handover::probeProgram(program, printed); err.failed()) {
      vorn::log::Print("build failed: " + err.message() + "\n" + printed);
      hub_->setError(err.message() + "\n" + printed);
      return;
    }
  }
  // Both halves are good: the held client and stylesheet go out, before anyone is told.
  cfg_.FullStack->publish();
  // The client part's own warnings, then those only the server's compiler gave.
  CompilerWarnings logged = pending ? *pending : CompilerWarnings{};
  if (pending) {
    vorn::log::Print("rebuild ok — reloading clients");
    hub_->clearError();
  }
  auto tell = [this, pending, logged, clientAll, onlyServer] {
    if (pending) {
      hub_->broadcast(reloadMessage);
      reportWarnings(logged, clientAll, *hub_);
    }
    reportWarnings(onlyServer, warnings_, *hub_);
  };
  if (r != handover::rebuilt::changed) {
    tell();
    return;
  }
  // Logged here; the browsers get them from the new server, after the reload.
  if (logged.count() > 0) vorn::log::Print(warningsLogText(logged));
  if (onlyServer.count() > 0) vorn::log::Print(warningsLogText(onlyServer));
  const std::string warnings =
      warnings_.count() > 0 ? livereload::warningsMessageFor(warnings_.count(), warnings_.text()) : "";
  vorn::log::Print("server program changed — handing over to the new build");
  cfg_.FullStack->endHelpers();
  // The browsers are told by the new server as they reconnect: every request of the client
  // they swap in is then the new server's, on connections of its own.
  handOver_(previous_, pending.has_value(), warnings);
  // Back: the handover failed, and this server goes on.
  if (pending) hub_->broadcast(reloadMessage);
  if (!warnings.empty()) hub_->broadcast(warnings);
}

void watcher::run() {
  for (;;) {
    events_->wait(pollInterval, saveQuiet);
    poll();
  }
}

void watchLoop(Config cfg, std::shared_ptr<hub> h) { watcher(std::move(cfg), std::move(h)).run(); }

}  // namespace vorn::wasmdevserver::watch
