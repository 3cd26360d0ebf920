// A minimal blocking TCP client for the dev server's tests: raw HTTP requests, the WebSocket
// opening handshake, and reading the server's unmasked frames byte for byte. Header-only so
// that the folder's library does not pick it up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace vorn::wasmdevserver::testing {

class TestClient {
 public:
  // Connects to 127.0.0.1:port. `rcvbuf` > 0 shrinks the receive buffer (set before connecting,
  // so the advertised window stays small). Reads give up after 60 s so that a broken server
  // fails a test instead of hanging it.
  static std::unique_ptr<TestClient> dial(int port, int rcvbuf = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (rcvbuf > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
    timeval tv{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
      ::close(fd);
      return nullptr;
    }
    return std::unique_ptr<TestClient>(new TestClient(fd));
  }
  ~TestClient() { ::close(fd_); }

  bool send(const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
      ssize_t n = ::send(fd_, s.data() + off, s.size() - off, MSG_NOSIGNAL);
      if (n <= 0) return false;
      off += static_cast<size_t>(n);
    }
    return true;
  }

  // Everything up to and including the first "\r\n\r\n"; "" when the stream ends first.
  std::string readHead() {
    for (;;) {
      size_t end = buf_.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::string head = buf_.substr(0, end + 4);
        buf_.erase(0, end + 4);
        return head;
      }
      if (!fill()) return "";
    }
  }

  // Exactly `n` bytes, or nullopt when the stream ends first.
  std::optional<std::string> readN(size_t n) {
    while (buf_.size() < n) {
      if (!fill()) return std::nullopt;
    }
    std::string out = buf_.substr(0, n);
    buf_.erase(0, n);
    return out;
  }

  // Everything until the peer closes.
  std::string readAll() {
    while (fill()) {
    }
    return std::exchange(buf_, std::string());
  }

  struct Frame {
    std::string header;  // the raw header bytes
    std::string payload;
  };
  // One server frame; nullopt at the end of the stream. Masked frames are never expected from
  // a server, so a set mask bit is returned as is for the test to reject.
  std::optional<Frame> readFrame() {
    auto h = readN(2);
    if (!h) return std::nullopt;
    Frame f;
    f.header = *h;
    uint64_t n = static_cast<unsigned char>((*h)[1]) & 0x7f;
    size_t extra = n == 126 ? 2 : n == 127 ? 8
                                           : 0;
    if (extra) {
      auto ext = readN(extra);
      if (!ext) return std::nullopt;
      f.header += *ext;
      n = 0;
      for (unsigned char c : *ext) n = (n << 8) | c;
    }
    auto p = readN(static_cast<size_t>(n));
    if (!p) return std::nullopt;
    f.payload = std::move(*p);
    return f;
  }

  // Half-closes our side: the server's reader sees the end of the stream.
  void shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

 private:
  explicit TestClient(int fd) : fd_(fd) {}
  bool fill() {
    char tmp[65536];
    for (;;) {
      ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      buf_.append(tmp, static_cast<size_t>(n));
      return true;
    }
  }
  int fd_;
  std::string buf_;
};

// A WebSocket opening handshake for "/livereload". `extra` holds further header lines, each
// ending in "\r\n".
inline std::string upgradeRequest(int port, const std::string& extra = "",
                                  const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==") {
  return "GET /livereload HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
         "\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

// Waits for `cond` for up to `limit` (by default a minute: a loaded machine is slow, never
// this slow); returns whether it came true.
inline bool eventually(const std::function<bool()>& cond,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

}  // namespace vorn::wasmdevserver::testing
