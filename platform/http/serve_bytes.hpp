// Running raw request bytes through the server's request loop without a socket, for fuzzing
// and for tests that need exact bytes in and out.
#pragma once

#include <string>
#include <string_view>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"

namespace vorn::http {

// Parses `raw` as the bytes a client sent on one connection (one request or several
// pipelined ones), routes each through `router` exactly as a server connection does, and
// returns every byte the server would have written, up to the point where it would close.
// A handler that takes the connection over gets the rest of `raw` as what it reads, and what
// it writes before returning is part of the result. Never throws for any input.
std::string ServeBytes(const Router& router, std::string_view raw, ServerOptions options = {});

}  // namespace vorn::http
