// The HTTP/1.1 server: listen on an address and route every request.
//
// Connections are served by asynchronous I/O on a pool of threads, one per core the process
// may run on (see connection.hpp): an idle or slow connection costs memory, not a thread.
// Requests on one connection run one after the other (keep-alive and pipelining); requests on
// different connections run at the same time, and handlers run on the I/O threads.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/http/router.hpp"

namespace vorn::http {

struct ServerOptions {
  // Request line and header block (and, separately, a chunked body's trailer block); more
  // gets 431 and the connection is closed.
  size_t maxHeaderBytes = 64 << 10;
  // One header field's name and value together, and the request line; more gets 431. Capped
  // at 60 KiB whatever is set here: the parser's field storage cannot hold 64 KiB.
  size_t maxFieldBytes = 32 << 10;
  size_t maxBodyBytes = 8 << 20;  // a larger body gets 413 before any handler runs
  int idleTimeoutSeconds = 120;   // keep-alive connections idle this long are closed
  int headerTimeoutSeconds = 20;  // a request's header must arrive this long after its first byte
  int readTimeoutSeconds = 60;    // the whole request must arrive this long after its first byte
  int writeTimeoutSeconds = 60;   // a response write that makes no progress this long fails
  // I/O threads; 0: one per core this process may run on (its CPU affinity).
  int threads = 0;
  // Open connections (taken-over ones included) beyond which accepting waits until one
  // closes; 0: what the descriptor limit allows, less a reserve for files and builds.
  size_t maxConnections = 0;
};

// Listens on `addr` ("host:port"; an empty host means every interface, IPv4 and IPv6; port 0
// picks a free port; "localhost:0" works) and serves until listening fails; returns that
// error, worded like "listen tcp :8085: bind: address already in use". Blocks.
vorn::Error ListenAndServe(const std::string& addr, std::shared_ptr<const Router> router,
                           ServerOptions options = {});

// A server running in the background, for tests and benchmarks.
class Server {
 public:
  // Binds now, so the port is known when this returns. Errors are those of ListenAndServe.
  static Result<std::unique_ptr<Server>> Start(const std::string& addr,
                                               std::shared_ptr<const Router> router,
                                               ServerOptions options = {});
  // Stops accepting, closes every connection (those taken over by a handler too: their I/O
  // threads end here) and joins the I/O threads, waiting for handlers still running.
  ~Server();
  int port() const;

  struct Impl;

 private:
  Server() = default;
  std::shared_ptr<Impl> impl_;
};

// Ends a Serve call from another thread without dropping its listening socket, so that the
// socket can be passed on to another program (a handover) while clients keep connecting.
//
//   vorn::http::Stopper stopper;
//   // another thread, later: stopper.stop(std::chrono::seconds(5));
//   vorn::Error err = vorn::http::Serve(fd, router, {}, &stopper);  // no error: stopped
class Stopper {
 public:
  // Serve stops accepting at once; the socket stays open and listening, so connections that
  // arrive from now on wait in its backlog for whoever accepts next. Keep-alive connections
  // that wait for a request are closed; a connection that has not had its first request yet
  // is given a moment (kFirstRequestGrace) to send it. Requests in flight are answered, with
  // "Connection: close", for at most `bound` in all; then Serve returns with no error, leaving
  // whatever still runs to finish on its own. Connections taken over by a handler are not
  // the server's and are not waited for. A stop asked for before Serve runs ends it as soon
  // as it starts.
  void stop(std::chrono::milliseconds bound);
  // A stop for a handover to the server that takes the socket next: as stop, except that no
  // connection is closed for it. Connections waiting for a request with nothing of it read
  // (fresh ones too) are set aside open at once; requests in flight, and requests already
  // read behind them, are answered as the client asked (kept alive), and their connection is
  // set aside once it waits again. After Serve returns, takeConnections gives them to the
  // caller, to pass to the next Serve (here or in another program). A connection still busy
  // at `bound` is left to finish on its own, as in stop.
  void handOver(std::chrono::milliseconds bound);
  // The connections the last handOver set aside (accepted sockets, close-on-exec), which are
  // the caller's from here on; empty after the first call.
  std::vector<int> takeConnections();
  // Forgets a stop, so that the next Serve runs until it fails or is stopped again.
  void reset();

  static constexpr std::chrono::milliseconds kFirstRequestGrace{500};

 private:
  friend vorn::Error Serve(int, std::shared_ptr<const Router>, ServerOptions, Stopper*, std::vector<int>);
  // A stop or a handover (`handOver`) asked for: Serve stops accepting and drains within `bound`.
  void request(std::chrono::milliseconds bound, bool handOver);
  std::mutex mu_;
  bool requested_ = false;
  bool handOver_ = false;
  std::chrono::milliseconds bound_{0};
  std::vector<int> kept_;
  std::weak_ptr<Server::Impl> running_;  // the Serve running now
};

// Serves on `listenFd`, a socket that is already listening (made by listenTCP, or inherited:
// see inheritedListener in listen.hpp), until listening fails (that error comes back) or
// `stopper` stops it (no error). The socket stays open either way: it remains the caller's.
// `connections` are accepted sockets (set aside by a handover, say) that it serves from the
// start as if it had accepted them; they are its own from here on.
vorn::Error Serve(int listenFd, std::shared_ptr<const Router> router, ServerOptions options = {},
                  Stopper* stopper = nullptr, std::vector<int> connections = {});

}  // namespace vorn::http
