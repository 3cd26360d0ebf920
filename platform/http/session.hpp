// The blocking request loop of one connection, over a transport (ServeBytes): read a request,
// route it, write the response, and again while the connection stays reusable. It answers
// every input as the server's asynchronous connections do (exchange.hpp).
#pragma once

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/transport.hpp"

namespace vorn::http {

// Serves requests from `t` until the peer closes, a timeout or error ends the connection, a
// response cannot leave the connection reusable, or a handler takes the connection over.
// Malformed requests are answered (400, 413, 431, 505, ...) and end the connection; nothing
// that arrives can make this throw.
void serveConnection(transport& t, const Router& router, const ServerOptions& options);

}  // namespace vorn::http
