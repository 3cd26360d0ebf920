#include "wasmdevserver/watch_loop.hpp"

#include <utility>

#include "platform/log/log.hpp"
#include "wasmdevserver/fingerprint.hpp"

namespace vorn::wasmdevserver {

watcher::watcher(Config cfg, std::shared_ptr<hub> h)
    : cfg_(std::move(cfg)),
      hub_(std::move(h)),
      events_(std::make_unique<treeEvents>(cfg_.WatchDirs)),
      previous_(fingerprint(cfg_.WatchDirs)) {}

bool watcher::poll() {
  int64_t current = fingerprint(cfg_.WatchDirs);
  // Whatever the build does, the next poll compares against the tree as it was before the
  // build started: changes made during the build are then seen once more.
  bool changed = current != previous_;
  previous_ = current;
  if (!changed) return false;

  vorn::log::Print("change detected, rebuilding…");
  hub_->broadcast(buildingMessage);
  if (!cfg_.Build) return true;
  BuildResult r = cfg_.Build();
  if (r.error.failed()) {
    vorn::log::Print("build failed: " + r.error.message() + "\n" + r.output);
    hub_->setError(r.output);
  } else {
    vorn::log::Print("rebuild ok — reloading clients");
    hub_->clearError();
    hub_->broadcast(reloadMessage);
  }
  return true;
}

void watcher::run() {
  for (;;) {
    events_->wait(pollInterval);
    poll();
  }
}

void watchLoop(Config cfg, std::shared_ptr<hub> h) { watcher(std::move(cfg), std::move(h)).run(); }

}  // namespace vorn::wasmdevserver
