// The HTTP/1.1 server: listen on an address and route every request.
//
// Each connection is served by its own thread with blocking, deadline-bounded reads and writes
// (see server.cpp for why). Requests on one connection run one after the other (keep-alive and
// pipelining); requests on different connections run at the same time.
#pragma once

#include <memory>
#include <string>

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
  size_t maxBodyBytes = 8 << 20;    // a larger body gets 413 before any handler runs
  int idleTimeoutSeconds = 120;     // keep-alive connections idle this long are closed
  int readTimeoutSeconds = 60;      // a request must arrive whole this long after its first byte
  int writeTimeoutSeconds = 60;     // a response write that makes no progress this long fails
  // Kept for callers that size a pool: the server runs one thread per connection, so this
  // has no effect.
  int threads = 0;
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
  // Stops accepting, closes every connection the server still manages and joins their
  // threads. Connections taken over by a handler are not the server's any more and stay open.
  ~Server();
  int port() const;

  struct Impl;  // shared with the connection threads, which may outlive a failed accept loop

 private:
  Server() = default;
  std::shared_ptr<Impl> impl_;
};

}  // namespace vorn::http
