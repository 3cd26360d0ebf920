/*
 * Starts a server on port 0 of loopback, so the system picks a free port, and turns a failed start
 * into an exception.
 */
#include "platform/http/testing/loopback_server.hpp"

#include <stdexcept>
#include <utility>

namespace vorn::http::testing {

std::unique_ptr<Server> StartOnLoopback(std::shared_ptr<const Router> router, ServerOptions options) {
  auto s = Server::Start("127.0.0.1:0", std::move(router), options);
  if (s.failed()) throw std::runtime_error("test server: " + s.error().message());
  return std::move(*s);
}

}  // namespace vorn::http::testing
