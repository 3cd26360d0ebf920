// A server for tests on a free port of 127.0.0.1.
#pragma once

#include <memory>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"

namespace vorn::http::testing {

// `router` served on a port of 127.0.0.1 that the system picks (read it with `port()`). When
// the server cannot start this throws std::runtime_error with the reason, which fails the test
// that asked with that message instead of letting it go on against no server.
std::unique_ptr<Server> StartOnLoopback(std::shared_ptr<const Router> router, ServerOptions options = {});

}  // namespace vorn::http::testing
