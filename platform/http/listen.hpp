// Opening a TCP listener from a "host:port" address.
#pragma once

#include <string>

#include "platform/error/error.hpp"

namespace vorn::http {

// A listening, non-blocking, close-on-exec socket for `addr`. An empty host listens on every
// interface (IPv6 and IPv4 on one socket where the system allows it, else IPv4 only); a name
// listens on its first IPv4 address, else its first address; port 0 picks a free port.
// Errors read like "listen tcp :8085: bind: address already in use".
Result<int> listenTCP(const std::string& addr);

// The port a listening socket is bound to, or -1.
int boundPort(int fd);

}  // namespace vorn::http
