#include "platform/http/socket_conn.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <boost/asio/error.hpp>

#include "platform/error/errno_text.hpp"

namespace vorn::http {

namespace {

using clock = std::chrono::steady_clock;

// Milliseconds left until `deadline` for poll(), rounded up so that a poll never returns
// early and spins; 0 once it has passed.
int msUntil(clock::time_point deadline) {
  auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now()).count();
  if (left <= 0) return 0;
  return left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
}

// Waits for `events` on `fd` until `deadline`: 1 ready, 0 timed out, -1 error (errno set).
int waitFor(int fd, short events, clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int ms = msUntil(deadline);
    if (ms == 0) return 0;
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) {
      if (clock::now() >= deadline) return 0;
      continue;
    }
    return 1;
  }
}

boost::system::error_code lastError() {
  return boost::system::error_code(errno, boost::system::system_category());
}

}  // namespace

std::string peerAddress(int fd) {
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&ss), &len) != 0) return "";
  char host[INET6_ADDRSTRLEN] = {};
  if (ss.ss_family == AF_INET) {
    auto* a = reinterpret_cast<sockaddr_in*>(&ss);
    ::inet_ntop(AF_INET, &a->sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(a->sin_port));
  }
  if (ss.ss_family == AF_INET6) {
    auto* a = reinterpret_cast<sockaddr_in6*>(&ss);
    if (IN6_IS_ADDR_V4MAPPED(&a->sin6_addr)) {
      ::inet_ntop(AF_INET, &a->sin6_addr.s6_addr[12], host, sizeof host);
      return std::string(host) + ":" + std::to_string(ntohs(a->sin6_port));
    }
    ::inet_ntop(AF_INET6, &a->sin6_addr, host, sizeof host);
    return "[" + std::string(host) + "]:" + std::to_string(ntohs(a->sin6_port));
  }
  return "";
}

socketConn::socketConn(int fd, std::string buffered) : fd_(fd), buffered_(std::move(buffered)) {}

socketConn::~socketConn() { ::close(fd_); }

Result<size_t> socketConn::read(char* buf, size_t n) {
  if (n == 0) return size_t{0};
  if (bufferedPos_ < buffered_.size()) {
    size_t k = std::min(n, buffered_.size() - bufferedPos_);
    std::memcpy(buf, buffered_.data() + bufferedPos_, k);
    bufferedPos_ += k;
    if (bufferedPos_ == buffered_.size()) {
      buffered_.clear();
      bufferedPos_ = 0;
    }
    return k;
  }
  for (;;) {
    if (closed_) return vorn::Error::New("use of closed network connection");
    ssize_t r = ::recv(fd_, buf, n, 0);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return vorn::Error::New(vorn::ErrnoText(errno));
    // close() shuts the socket down, which wakes this poll; no timeout is needed.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, -1) < 0 && errno != EINTR) return vorn::Error::New(vorn::ErrnoText(errno));
  }
}

vorn::Error socketConn::write(std::string_view data, std::chrono::milliseconds timeout) {
  auto deadline = clock::now() + timeout;
  while (!data.empty()) {
    if (closed_) return vorn::Error::New("use of closed network connection");
    ssize_t r = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
    if (r > 0) {
      data.remove_prefix(static_cast<size_t>(r));
      continue;
    }
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return vorn::Error::New(vorn::ErrnoText(errno));
    int ready = waitFor(fd_, POLLOUT, deadline);
    if (ready == 0) return vorn::Error::New("i/o timeout");
    if (ready < 0) return vorn::Error::New(vorn::ErrnoText(errno));
  }
  return {};
}

void socketConn::close() {
  // shutdown, not close: the descriptor number stays ours until the destructor, so a reader
  // blocked in poll on another thread wakes on this socket and never on a reused number.
  if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

socketTransport::socketTransport(int fd, std::chrono::milliseconds writeTimeout,
                                 std::function<void()> release)
    : fd_(fd), writeTimeout_(writeTimeout), release_(std::move(release)), remote_(peerAddress(fd)) {}

socketTransport::~socketTransport() {
  if (fd_ < 0) return;
  if (release_) release_();
  ::close(fd_);
}

size_t socketTransport::readSome(char* buf, size_t n, clock::time_point deadline,
                                 boost::system::error_code& ec) {
  ec = {};
  for (;;) {
    ssize_t r = ::recv(fd_, buf, n, 0);
    if (r > 0) return static_cast<size_t>(r);
    if (r == 0) {
      ec = boost::asio::error::eof;
      return 0;
    }
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      ec = lastError();
      return 0;
    }
    int ready = waitFor(fd_, POLLIN, deadline);
    if (ready == 0) {
      ec = boost::asio::error::timed_out;
      return 0;
    }
    if (ready < 0) {
      ec = lastError();
      return 0;
    }
  }
}

size_t socketTransport::writeSome(const char* buf, size_t n, boost::system::error_code& ec) {
  ec = {};
  // The timeout runs per call: a large body to a slow but live reader keeps going, a reader
  // that stopped reading altogether is given up on.
  auto deadline = clock::now() + writeTimeout_;
  for (;;) {
    ssize_t r = ::send(fd_, buf, n, MSG_NOSIGNAL);
    if (r > 0) return static_cast<size_t>(r);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      ec = lastError();
      return 0;
    }
    int ready = waitFor(fd_, POLLOUT, deadline);
    if (ready == 0) {
      ec = boost::asio::error::timed_out;
      return 0;
    }
    if (ready < 0) {
      ec = lastError();
      return 0;
    }
  }
}

std::shared_ptr<Conn> socketTransport::takeOver(std::string buffered) {
  if (fd_ < 0) return nullptr;
  if (release_) release_();
  int fd = fd_;
  fd_ = -1;
  // A taken-over connection may sit silent for hours (a live-reload socket): TCP keepalive
  // lets the kernel notice a peer that vanished without closing, so its reader ends and the
  // connection is released instead of waiting for a later write to fail.
  int on = 1;
  (void)::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  int idle = 60, interval = 10, probes = 3;
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  (void)::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
  return std::make_shared<socketConn>(fd, std::move(buffered));
}

void socketTransport::lingerClose() {
  // Half-close, then read and drop what the client still sends for a short while: closing
  // with unread bytes makes the kernel send a reset, which can destroy the error response
  // before the client has read it.
  ::shutdown(fd_, SHUT_WR);
  auto deadline = clock::now() + std::chrono::milliseconds(500);
  char sink[16 << 10];
  size_t drained = 0;
  while (drained < (1u << 20)) {
    ssize_t r = ::recv(fd_, sink, sizeof sink, 0);
    if (r > 0) {
      drained += static_cast<size_t>(r);
      continue;
    }
    if (r == 0) return;
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return;
    if (waitFor(fd_, POLLIN, deadline) <= 0) return;
  }
}

}  // namespace vorn::http
