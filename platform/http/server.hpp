// The HTTP/1.1 server: listen on an address and route every request.
#pragma once

#include <memory>
#include <string>

#include "platform/error/error.hpp"
#include "platform/http/router.hpp"

namespace vorn::http {

struct ServerOptions {
  size_t maxHeaderBytes = 1 << 20;
  size_t maxBodyBytes = 8 << 20;  // a larger body gets 413 before any handler runs
  int idleTimeoutSeconds = 120;   // keep-alive connections idle this long are closed
  int threads = 0;                // 0: one per core, at least 4
};

// Listens on `addr` ("host:port"; an empty host means every interface, ":0" picks a free port)
// and serves until listening fails; returns that error. Blocks.
Error ListenAndServe(const std::string& addr, std::shared_ptr<const Router> router,
                     ServerOptions options = {});

// A server running in the background, for tests and benchmarks.
class Server {
 public:
  // Binds now, so the port is known when this returns.
  static Result<std::unique_ptr<Server>> Start(const std::string& addr,
                                                std::shared_ptr<const Router> router,
                                                ServerOptions options = {});
  ~Server();  // stops and joins
  int port() const;

 private:
  Server() = default;
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vorn::http
