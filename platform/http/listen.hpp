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

// A listening socket passed to this process by the socket-activation convention (a service
// manager's, or a development server handing over to its rebuilt program): LISTEN_PID holds
// this process's id and LISTEN_FDS the number of descriptors passed from 3 on; the first one
// is used. -1 when nothing was passed to this process. Both variables are removed from the
// environment, so programs started later do not take the socket for theirs, and the
// descriptor is made close-on-exec and non-blocking. Error: the descriptor is not a listening
// stream socket.
Result<int> inheritedListener();

// The port a listening socket is bound to, or -1.
int boundPort(int fd);

}  // namespace vorn::http
