#include "platform/http/testing/loopback_port.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

#include "platform/error/errno_text.hpp"

namespace vorn::http::testing {

namespace {

// A socket bound to a port of 127.0.0.1 the system picks, listening when asked; its port in
// `port`. Throws with the failing call's reason.
int boundLoopbackSocket(bool listening, int& port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("loopback port: socket: " + vorn::ErrnoText(errno));
  // Zeroed, so sin_port stays 0, which asks bind for a port of the kernel's choice.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  const char* failed = nullptr;
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
    failed = "bind";
  else if (listening && listen(fd, 1) != 0)
    failed = "listen";
  else if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
    failed = "getsockname";
  if (failed) {
    // Saved first, since close may overwrite errno.
    int err = errno;
    close(fd);
    throw std::runtime_error(std::string("loopback port: ") + failed + ": " + vorn::ErrnoText(err));
  }
  port = ntohs(a.sin_port);
  return fd;
}

}  // namespace

int FreeLoopbackPort() {
  int port = 0;
  close(boundLoopbackSocket(false, port));
  return port;
}

// When this throws, the destructor does not run; the helper has left no descriptor open by then.
TakenLoopbackPort::TakenLoopbackPort() { fd_ = boundLoopbackSocket(true, port_); }

TakenLoopbackPort::~TakenLoopbackPort() { close(fd_); }

}  // namespace vorn::http::testing
