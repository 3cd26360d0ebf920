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

void watcher::onServerChanged(std::function<void(int64_t)> handOver) { handOver_ = std::move(handOver); }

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
    vorn::log::Print("build failed: " + r.error.message() + "\n" + r.output);
    hub_->setError(r.output);
    return;
  }
  vorn::log::Print("rebuild ok — reloading clients");
  hub_->clearError();
  // The browsers swap the new client in while the server program is still being built.
  hub_->broadcast(reloadMessage);
  warnings_ = compilerWarnings(r.output);
  reportWarnings(warnings_, warnings_, *hub_);
}

void watcher::settleServer() {
  if (!cfg_.FullStack) return;
  std::optional<BuildResult> s = cfg_.FullStack->serverEnded();
  if (!s) return;
  if (!s->error.ok()) {
    vorn::log::Print("build failed: " + s->error.message() + "\n" + s->output);
    hub_->setError(s->output);
    return;
  }
  CompilerWarnings added;
  mergeWarnings(added, compilerWarnings(s->output));
  CompilerWarnings onlyServer;
  for (const std::string& w : added.items) {
    CompilerWarnings one{{w}};
    if (mergeWarnings(warnings_, one)) onlyServer.items.push_back(w);
  }
  reportWarnings(onlyServer, warnings_, *hub_);
  const std::string program = cfg_.FullStack->serverProgram();
  if (!handOver_ || program.empty()) return;
  const handover::rebuilt r = handover::compareProgram(program);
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
    vorn::log::Print("server program changed — handing over to the new build");
    handOver_(previous_);
  }
}

void watcher::run() {
  for (;;) {
    events_->wait(pollInterval, saveQuiet);
    poll();
  }
}

void watchLoop(Config cfg, std::shared_ptr<hub> h) { watcher(std::move(cfg), std::move(h)).run(); }

}  // namespace vorn::wasmdevserver::watch
