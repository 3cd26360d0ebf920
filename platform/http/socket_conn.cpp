#include "platform/http/socket_conn.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <boost/asio/post.hpp>

#include "platform/error/errno_text.hpp"

namespace vorn::http {

namespace {

using clock = std::chrono::steady_clock;

// Waits for `events` on `fd` until `deadline` (none: forever): 1 ready, 0 timed out, -1 error.
int waitFor(int fd, short events, const clock::time_point* deadline) {
  for (;;) {
    pollfd p{fd, events, 0};
    int ms = -1;
    if (deadline) {
      auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - clock::now()).count();
      if (left <= 0) return 0;
      ms = left > 1'000'000'000 ? 1'000'000'000 : static_cast<int>(left);
    }
    int r = ::poll(&p, 1, ms);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) continue;  // the loop re-checks the deadline
    return 1;
  }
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

socketConn::socketConn(std::shared_ptr<void> owner, boost::asio::ip::tcp::socket sock,
                       std::string buffered, std::function<void()> gone)
    : owner_(std::move(owner)),
      sock_(std::move(sock)),
      timer_(sock_.get_executor()),
      fd_(sock_.native_handle()),
      buffered_(std::move(buffered)),
      gone_(std::move(gone)) {
  // A taken-over connection may sit silent for hours (a live-reload socket): TCP keepalive
  // lets the kernel notice a peer that vanished without closing, so its reader ends and the
  // connection is released instead of waiting for a later write to fail.
  int on = 1;
  (void)::setsockopt(fd_, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  int idle = 60, interval = 10, probes = 3;
  (void)::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  (void)::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  (void)::setsockopt(fd_, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

socketConn::~socketConn() {
  boost::system::error_code ec;
  sock_.close(ec);
  if (gone_) gone_();
}

Result<size_t> socketConn::read(char* buf, size_t n) {
  if (n == 0) return size_t{0};
  if (bufferedPos_ < buffered_.size()) {
    size_t k = std::min(n, buffered_.size() - bufferedPos_);
    std::memcpy(buf, buffered_.data() + bufferedPos_, k);
    bufferedPos_ += k;
    return k;
  }
  for (;;) {
    if (closed_) return vorn::Error::New("use of closed network connection");
    ssize_t r = ::recv(fd_, buf, n, 0);
    if (r >= 0) return static_cast<size_t>(r);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return vorn::Error::New(vorn::ErrnoText(errno));
    // close() shuts the socket down, which wakes this poll; no timeout is needed.
    if (waitFor(fd_, POLLIN, nullptr) < 0) return vorn::Error::New(vorn::ErrnoText(errno));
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
    int ready = waitFor(fd_, POLLOUT, &deadline);
    if (ready == 0) return vorn::Error::New("i/o timeout");
    if (ready < 0) return vorn::Error::New(vorn::ErrnoText(errno));
  }
  return {};
}

void socketConn::close() {
  // shutdown, not close: the descriptor number stays ours until the destructor, so a reader
  // blocked in poll on another thread, or an operation pending on the I/O thread, wakes on
  // this socket and never on a reused number.
  if (!closed_.exchange(true)) ::shutdown(fd_, SHUT_RDWR);
}

void socketConn::readAsync(char* buf, size_t n, std::function<void(Result<size_t>)> done) {
  auto self = shared_from_this();
  boost::asio::post(sock_.get_executor(), [self, buf, n, done = std::move(done)]() mutable {
    if (self->bufferedPos_ < self->buffered_.size()) {
      size_t k = std::min(n, self->buffered_.size() - self->bufferedPos_);
      std::memcpy(buf, self->buffered_.data() + self->bufferedPos_, k);
      self->bufferedPos_ += k;
      done(k);
      return;
    }
    if (self->closed_) {
      done(vorn::Error::New("use of closed network connection"));
      return;
    }
    self->sock_.async_read_some(
        boost::asio::buffer(buf, n),
        [self, done = std::move(done)](const boost::system::error_code& ec, size_t got) {
          if (ec == boost::asio::error::eof) return done(size_t{0});
          if (ec) return done(vorn::Error::New(vorn::LowerInitial(ec.message())));
          done(got);
        });
  });
}

void socketConn::writeAsync(std::string data, std::chrono::milliseconds timeout,
                            std::function<void(vorn::Error)> done) {
  if (closed_) {
    done(vorn::Error::New("use of closed network connection"));
    return;
  }
  auto self = shared_from_this();
  auto bytes = std::make_shared<std::string>(std::move(data));
  boost::asio::post(sock_.get_executor(), [self, bytes, timeout, done = std::move(done)]() mutable {
    unsigned gen = ++self->writeGeneration_;
    // The whole write has `timeout`; a peer that stops reading is shut out when it passes,
    // which ends the pending write with an error.
    self->timer_.expires_after(timeout);
    self->timer_.async_wait([self, gen](const boost::system::error_code& ec) {
      if (!ec && gen == self->writeGeneration_) self->close();
    });
    self->writeMore(bytes, 0, std::move(done));
  });
}

void socketConn::writeMore(std::shared_ptr<std::string> data, size_t at,
                           std::function<void(vorn::Error)> done) {
  if (closed_) {
    ++writeGeneration_;
    timer_.cancel();
    done(vorn::Error::New("use of closed network connection"));
    return;
  }
  auto self = shared_from_this();
  sock_.async_write_some(
      boost::asio::buffer(data->data() + at, data->size() - at),
      [self, data, at, done = std::move(done)](const boost::system::error_code& ec, size_t n) mutable {
        if (ec) {
          ++self->writeGeneration_;
          self->timer_.cancel();
          bool timedOut = self->closed_.load();
          done(vorn::Error::New(timedOut ? "i/o timeout" : vorn::LowerInitial(ec.message())));
          return;
        }
        if (at + n < data->size()) return self->writeMore(data, at + n, std::move(done));
        ++self->writeGeneration_;
        self->timer_.cancel();
        done({});
      });
}

}  // namespace vorn::http
