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
// With a Config::FullStack that builds a server program, the browsers are told once both
// halves are ready: after a good client part the loop polls on (a save meanwhile is built at
// once, and its server step takes the place of the one waiting), and after each poll (and as
// soon as the build wakes it, FullStackBuild::onServerEnd) it asks whether the newest server
// part has ended. A failure there is logged and stored like any build failure, and the
// browsers get the error and never the reload (they keep the client that matches the server
// that goes on). When it succeeded, "rebuild ok — reloading clients" is logged and, with the
// client's warnings and those of the server's compiler at places the client's build did not
// warn about, the browsers are told as above; when it rewrote the program this server runs,
// the line "server program changed — handing over to the new build" comes before that and the
// new server tells the browsers as they reconnect (see handover/), so the swapped client's
// requests are all the new server's. Never while a build runs. A server
// started from another program than the one the build writes never hands over: it says so
// once (handover::sayNotTheProgram) and keeps serving.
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
// milliseconds apart (one after the other, each written and closed or renamed into place, at
// most a flush to disk between two); a single save is polled this much later than at once, and
// every save waits for it, so it is no longer than such a gap needs.
inline constexpr std::chrono::milliseconds saveQuiet{20};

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
  // covered, whether the browsers are still to be told to swap its client in, and the warnings
  // message for them ("" for none): the new server tells them as they reconnect. It comes back
  // only when the handover failed; the browsers are then told here, and polling goes on.
  void onServerChanged(std::function<void(int64_t fingerprint, bool reload, const std::string& warnings)> handOver);

  // One poll: fingerprint, and on a difference the rebuild and its messages; then a server
  // part that ended is settled. Returns whether a change was seen.
  bool poll();

  // Polls forever, waiting pollInterval before each poll (so the period is the interval plus
  // the walk plus any build), or less when a watched file changes meanwhile.
  [[noreturn]] void run();

 private:
  void build();
  void settleServer();
  // Whether a good client part waits for the server part before the browsers are told.
  bool holdsForServer() const;
  void reloadClients(const CompilerWarnings& logged);
  Config cfg_;
  std::shared_ptr<livereload::hub> hub_;
  // Before previous_: a save between the two is then still an event, never lost.
  std::unique_ptr<treeEvents> events_;
  int64_t previous_;
  std::function<void(int64_t, bool, const std::string&)> handOver_;
  // Set while a good client part waits for its server part: the client's warnings to log then.
  std::optional<CompilerWarnings> pending_;
  // The warnings of the newest good client part, which its server part adds to.
  CompilerWarnings warnings_;
};

// The whole task: watcher(cfg, h).run(). Serve instead makes the watcher itself, so the first
// fingerprint is taken before the server listens, and runs it on a thread of its own; a save
// made right after start-up is then never folded into the starting point.
[[noreturn]] void watchLoop(Config cfg, std::shared_ptr<livereload::hub> h);

}  // namespace vorn::wasmdevserver::watch
