// The watch task: poll the watched sources, rebuild on change, tell the browsers.
//
// Every 300 ms the fingerprint of Config::WatchDirs is taken again. When it differs from the
// previous one: log "change detected, rebuilding…", broadcast the building message, run Build
// (when present), then either log "build failed: <error>\n<output>" and hub::setError(output),
// or log "rebuild ok — reloading clients", hub::clearError() and broadcast the reload
// message; when the good build's compilers warned, the warnings follow as one log entry (a
// count line, "2 compiler warnings:", then the diagnostics) and the warnings message tells the
// browsers (a notice; see livereload/client_js.hpp). The fingerprint compared next time is the
// one taken before the build, so a file
// saved while a build runs (or rewritten by the build itself) starts exactly one more build.
//
// Between polls the loop waits for the interval or, where the kernel tells (treeEvents), only
// until a watched file changes and the tree has been still for saveQuiet (within the
// interval): a save is polled at once, and the files of one Save All in one poll. The
// fingerprint still decides.
// With a Config::FullStack, the rest of a good build (the server program) goes on after the
// reload: the loop polls on, and a save meanwhile is built and swapped in at once. After each
// poll (and as soon as the build wakes it, FullStackBuild::onServerEnd) the loop asks whether
// the newest server part has ended: a failure there is logged and stored like any build
// failure (the browsers, which have swapped the new client in meanwhile, then show it); when
// it succeeded, warnings of the server's compiler at places the client's build did not warn
// about are logged the same way and the browsers get all of them; when it rewrote the program
// this server runs, the line "server program changed — handing over to the new build" follows
// and the handover hook runs (see handover/), never while a build runs. A server started from
// another program than the one the build writes never hands over: it says so once
// (handover::sayNotTheProgram) and keeps serving.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "wasmdevserver/config.hpp"
#include "wasmdevserver/livereload/hub.hpp"
#include "wasmdevserver/watch/compiler_warnings.hpp"
#include "wasmdevserver/watch/tree_events.hpp"

namespace vorn::wasmdevserver::watch {

inline constexpr std::chrono::milliseconds pollInterval{300};
// After the first file event, how long the tree must stay still before the poll looks (never
// longer than pollInterval in all): the rule that several saves within one interval give one
// build holds for the event wake-up too. An editor's Save All writes its files a few
// milliseconds apart; a single save is polled this much later than at once.
inline constexpr std::chrono::milliseconds saveQuiet{40};

// The loop's state without its sleeping, so one poll can be run on demand.
class watcher {
 public:
  // Starts watching the trees for changes, then takes the first fingerprint, or starts from
  // `start`: the fingerprint a build already
  // covered (handed over by the previous server), so that a change made since is built.
  watcher(Config cfg, std::shared_ptr<livereload::hub> h, std::optional<int64_t> start = std::nullopt);
  ~watcher();
  watcher(const watcher&) = delete;
  watcher& operator=(const watcher&) = delete;

  // Runs after a good build that changed the server program, with the fingerprint that build
  // covered; it comes back only when the handover failed, and polling goes on.
  void onServerChanged(std::function<void(int64_t fingerprint)> handOver);

  // One poll: fingerprint, and on a difference the rebuild and its messages; then a server
  // part that ended is settled. Returns whether a change was seen.
  bool poll();

  // Polls forever, waiting pollInterval before each poll (so the period is the interval plus
  // the walk plus any build), or less when a watched file changes meanwhile.
  [[noreturn]] void run();

 private:
  void build();
  void settleServer();
  Config cfg_;
  std::shared_ptr<livereload::hub> hub_;
  // Before previous_: a save between the two is then still an event, never lost.
  std::unique_ptr<treeEvents> events_;
  int64_t previous_;
  std::function<void(int64_t)> handOver_;
  // The warnings of the newest good client part, which its server part adds to.
  CompilerWarnings warnings_;
};

// The whole task: watcher(cfg, h).run(). Serve instead makes the watcher itself, so the first
// fingerprint is taken before the server listens, and runs it on a thread of its own; a save
// made right after start-up is then never folded into the starting point.
[[noreturn]] void watchLoop(Config cfg, std::shared_ptr<livereload::hub> h);

}  // namespace vorn::wasmdevserver::watch
