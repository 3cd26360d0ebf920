// One server's part in the chain of handovers: what the server before it handed over, and
// serving the listening socket until the server program is rebuilt, then handing it on (see
// handover.hpp for the mechanism).
//
// Serve makes one session first of all, serves through it last, and in between the watch task
// asks it to hand over (request) and the first build lets it take over from an older program
// (afterFirstBuild). The log lines are "server program changed — handing over to the new
// build" before a handover and "handover failed, the old server goes on: <error>" when it
// could not happen; serving then goes on as before.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "wasmdevserver/config.hpp"
#include "wasmdevserver/handover/handover.hpp"

namespace vorn::wasmdevserver::handover {

class session {
 public:
  // Serve's first step, before any thread or socket exists. A process started by probeProgram
  // ends here, with status 0. In watch mode with a server program the handover's descriptors
  // are reserved; the listening socket (LISTEN_FDS) and the watch state a previous server
  // handed over are taken in. Error: the handed-over socket is not one to serve.
  static Result<std::shared_ptr<session>> begin(const Config& cfg);

  // Takes the listening socket for `addr` now, unless one was handed over: Serve's second step,
  // before the shim is staged or anything is built, so that a second server started on a port
  // in use fails at once and never writes into the web root of the one that serves there.
  // Error: the address cannot be listened on ("listen tcp ...: bind: address already in use").
  vorn::Error listen(const std::string& addr);

  // The watch state the previous server handed over; nullopt when started otherwise.
  const std::optional<watchState>& inherited() const { return inherited_; }
  // Whether this server hands over at all (watch mode with a server program).
  bool handsOver() const { return handsOver_; }

  // After a good first build: when this process was not handed a socket and the program the
  // build wrote is this process's own file rewritten since it started, that program (once it
  // starts, see probeProgram) replaces this one, starting from the fingerprint `fingerprint`
  // gives. Back only when it did not. A process started from another file keeps serving and
  // says so once (sayNotTheProgram).
  void afterFirstBuild(const std::function<int64_t()>& fingerprint);

  // The watch task, when the rebuilt program changed: stops taking requests (new connections
  // wait in the socket's backlog for the new program), lets the requests in flight finish
  // (within a bound) and hands over with `state` and the keep-alive connections that wait for
  // their next request. Back only when that failed.
  void request(watchState state);

  // Serves `router` on the socket handed over or taken by listen, or else on a new one
  // listening on `addr`, and the connections handed over with it, and hands over whenever
  // asked. Returns only when listening fails, with its error.
  Error serve(const std::string& addr, std::shared_ptr<vorn::http::Router> router);

  session(std::string program, bool handsOver, int listenFd, std::optional<inheritance> inherited);

 private:
  void handOver(const std::vector<int>& connections);
  const std::string program_;
  const bool handsOver_;
  const bool socketHandedOver_;  // started with a listening socket (LISTEN_FDS)
  int listenFd_;
  const std::optional<watchState> inherited_;
  std::vector<int> connections_;  // handed over with the socket, until the first serve takes them
  vorn::http::Stopper stopper_;
  std::mutex mu_;
  std::condition_variable done_;
  std::optional<watchState> pending_;
};

}  // namespace vorn::wasmdevserver::handover
