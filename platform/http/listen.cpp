/*
 * Turns a textual address, or a descriptor already passed to this process, into a listening TCP
 * socket. The address path splits host from port, resolves them to a socket address and gives that
 * to one helper, which creates, binds and listens. The inheritance path opens nothing; it checks
 * the descriptor it finds and adjusts its flags. Either way the descriptor is returned as a plain
 * int, so closing it falls to the caller. The port can be read back from a bound descriptor, which
 * matters when the kernel chose it.
 */
#include "platform/http/listen.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/error/errno_text.hpp"

namespace vorn::http {

namespace {

vorn::Error listenError(const std::string& addr, const char* op, int e) {
  return vorn::Error::New("listen tcp " + addr + ": " + op + ": " + vorn::ErrnoText(e));
}

// Closes the descriptor on each failure after its creation, so the caller has one to close only on
// success.
Result<int> bindAndListen(const std::string& addr, const sockaddr* sa, socklen_t len,
                          bool dualStack) {
  int fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return listenError(addr, "socket", errno);
  int one = 1;
  // A restarted server must be able to bind while old connections sit in TIME_WAIT.
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // This has to happen before bind. It overrides the system default, which may restrict an IPv6
  // socket to IPv6 traffic.
  if (dualStack) {
    int zero = 0;
    ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
  }
  if (::bind(fd, sa, len) != 0) {
    // Saved first because close may overwrite errno.
    int e = errno;
    ::close(fd);
    return listenError(addr, "bind", e);
  }
  if (::listen(fd, SOMAXCONN) != 0) {
    int e = errno;
    ::close(fd);
    return listenError(addr, "listen", e);
  }
  return fd;
}

}  // namespace

Result<int> listenTCP(const std::string& addr) {
  // The last colon separates the port: "[::1]:80" gives "[::1]" and "80", while "::1:80" leaves
  // the host "::1", which is refused below for lacking brackets.
  size_t colon = addr.rfind(':');
  if (colon == std::string::npos) {
    return vorn::Error::New("listen tcp: address " + addr + ": missing port in address");
  }
  std::string host = addr.substr(0, colon);
  std::string port = addr.substr(colon + 1);
  if (!host.empty() && host.front() == '[') {
    if (host.back() != ']') return vorn::Error::New("listen tcp: address " + addr + ": missing ']' in address");
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string::npos) {
    return vorn::Error::New("listen tcp: address " + addr + ": too many colons in address");
  }
  if (port.empty()) port = "0";
  bool numeric = port.find_first_not_of("0123456789") == std::string::npos;
  // The length test comes first and keeps stoi within int: "99999" is converted and fails the
  // range test, "100000" is refused on length alone.
  if (numeric && (port.size() > 5 || std::stoi(port) > 65535)) {
    return vorn::Error::New("listen tcp: address " + port + ": invalid port");
  }

  if (host.empty()) {
    // Every interface: one IPv6 socket that also takes IPv4, falling back to IPv4 alone on a
    // system without IPv6.
    sockaddr_in6 any6{};
    any6.sin6_family = AF_INET6;
    any6.sin6_addr = in6addr_any;
    sockaddr_in any4{};
    any4.sin_family = AF_INET;
    any4.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!numeric) {
      addrinfo hints{};
      hints.ai_socktype = SOCK_STREAM;
      hints.ai_family = AF_INET;
      addrinfo* res = nullptr;
      if (::getaddrinfo(nullptr, port.c_str(), &hints, &res) != 0 || !res) {
        return vorn::Error::New("listen tcp: lookup tcp/" + port + ": unknown port");
      }
      // Already in network byte order, so it is copied without htons.
      uint16_t p = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_port;
      ::freeaddrinfo(res);
      any6.sin6_port = p;
      any4.sin_port = p;
    } else {
      any6.sin6_port = htons(static_cast<uint16_t>(std::stoi(port)));
      any4.sin_port = any6.sin6_port;
    }
    auto v6 = bindAndListen(addr, reinterpret_cast<sockaddr*>(&any6), sizeof any6, true);
    if (v6.ok()) return v6;
    // The failure alone does not tell a missing IPv6 stack from a busy port. Only when an IPv6
    // socket cannot even be created is IPv4 tried.
    int probe = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
      ::close(probe);
      return v6;  // IPv6 works, so the error is real (the port is taken, say)
    }
    return bindAndListen(addr, reinterpret_cast<sockaddr*>(&any4), sizeof any4, false);
  }

  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | (numeric ? AI_NUMERICSERV : 0);
  addrinfo* res = nullptr;
  int rc = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &res);
  if (rc != 0 || !res) {
    if (rc == EAI_SERVICE) return vorn::Error::New("listen tcp: lookup tcp/" + port + ": unknown port");
    std::string why = rc == EAI_NONAME || rc == EAI_NODATA || rc == 0 ? "no such host" : vorn::LowerInitial(gai_strerror(rc));
    return vorn::Error::New("listen tcp: lookup " + host + ": " + why);
  }
  // `pick` points into this list, so the list must live until bindAndListen has returned.
  std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> hold(res, &::freeaddrinfo);
  const addrinfo* pick = res;
  for (const addrinfo* a = res; a; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      pick = a;
      break;
    }
  }
  return bindAndListen(addr, pick->ai_addr, pick->ai_addrlen, false);
}

Result<int> inheritedListener() {
  const char* pid = ::getenv("LISTEN_PID");
  const char* fds = ::getenv("LISTEN_FDS");
  // Copied before the variables are removed, since unsetenv may invalidate what getenv returned. A
  // second call finds nothing and returns -1.
  std::string pidText = pid ? pid : "", fdsText = fds ? fds : "";
  ::unsetenv("LISTEN_PID");
  ::unsetenv("LISTEN_FDS");
  ::unsetenv("LISTEN_FDNAMES");
  if (pidText.empty() || fdsText.empty()) return -1;
  if (pidText != std::to_string(::getpid())) return -1;  // meant for another process
  if (fdsText.find_first_not_of("0123456789") != std::string::npos || std::stoi(fdsText) < 1) {
    return vorn::Error::New("LISTEN_FDS=" + fdsText + ": not a count of descriptors");
  }
  constexpr int fd = 3;
  int listening = 0, type = 0;
  socklen_t len = sizeof listening;
  if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &len) != 0 || !listening) {
    return vorn::Error::New("descriptor 3 passed by LISTEN_FDS is not a listening socket");
  }
  // getsockopt writes the result's size back into `len`, so it is set again for each query.
  len = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_STREAM) {
    return vorn::Error::New("descriptor 3 passed by LISTEN_FDS is not a stream socket");
  }
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
  return fd;
}

int boundPort(int fd) {
  // Large enough for either address family; the family then selects which view of it to read.
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return -1;
  if (ss.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&ss)->sin_port);
  if (ss.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&ss)->sin6_port);
  return -1;
}

}  // namespace vorn::http
