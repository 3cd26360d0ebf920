/*
 * Plays the client side of HTTP/1.1 over a blocking loopback socket, returning the received bytes
 * along with a parsed form. Incoming data passes through one buffer: fill appends what the socket
 * has, and the readers cut what they need off the front, so bytes past one response stay for the
 * next call. read takes the head first, then picks the body framing from the status and headers.
 */
#include "platform/http/testing/raw_client.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/text/ascii.hpp"

namespace vorn::http::testing {

std::string response::header(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (text::EqualFoldASCII(k, name)) return v;
  }
  return "";
}

bool response::has(std::string_view name) const {
  for (const auto& [k, v] : headers) {
    if (text::EqualFoldASCII(k, name)) return true;
  }
  return false;
}

rawClient::rawClient(int port, int timeoutSeconds, int rcvbuf) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  if (rcvbuf > 0) ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &rcvbuf, sizeof rcvbuf);
  timeval tv{timeoutSeconds, 0};
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd_);
    // -1 is what connected() tests, and it keeps the destructor from closing the descriptor again.
    fd_ = -1;
  }
}

rawClient::~rawClient() {
  if (fd_ >= 0) ::close(fd_);
}

bool rawClient::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
    // SIGPIPE, which would end the process.
    ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void rawClient::shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

// False covers a close, a timeout and an error alike, so callers cannot tell them apart; true
// means at least one byte was added.
bool rawClient::fill() {
  char tmp[16384];
  for (;;) {
    ssize_t n = ::recv(fd_, tmp, sizeof tmp, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    buf_.append(tmp, static_cast<size_t>(n));
    return true;
  }
}

std::string rawClient::readHead() {
  size_t end;
  while ((end = buf_.find("\r\n\r\n")) == std::string::npos) {
    if (!fill()) return "";
  }
  std::string head = buf_.substr(0, end + 4);
  buf_.erase(0, end + 4);
  return head;
}

std::optional<response> rawClient::read(bool headRequest) {
  std::string head = readHead();
  if (head.empty()) return std::nullopt;
  // Where the final CRLF CRLF starts: the last header line still finds its own CRLF there, and a
  // head without headers skips the loop because pos starts at end + 2.
  const size_t end = head.size() - 4;
  response r;
  r.raw = head;
  size_t lineEnd = head.find("\r\n");
  std::string statusLine = head.substr(0, lineEnd);
  // "HTTP/1.1 200 OK"
  if (statusLine.size() < 12) return std::nullopt;
  // The code sits at offset 9 and the reason at 13; atoi stops at the space, so the sample line
  // gives 200 and "OK".
  r.status = std::atoi(statusLine.c_str() + 9);
  r.reason = statusLine.size() > 13 ? statusLine.substr(13) : "";
  size_t pos = lineEnd + 2;
  while (pos < end) {
    size_t e = head.find("\r\n", pos);
    std::string line = head.substr(pos, e - pos);
    pos = e + 2;
    size_t colon = line.find(':');
    std::string value = line.substr(colon + 1);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    r.headers.emplace_back(line.substr(0, colon), value);
  }
  bool noBody = headRequest || (r.status >= 100 && r.status < 200) || r.status == 204 ||
                r.status == 304;
  if (noBody) return r;
  if (text::EqualFoldASCII(r.header("Transfer-Encoding"), "chunked")) {
    for (;;) {
      size_t le;
      while ((le = buf_.find("\r\n")) == std::string::npos) {
        if (!fill()) return std::nullopt;
      }
      // strtoul stops at the first non-hex character: a size line of "1a" gives 26, and 28 bytes
      // must then be buffered to include the CRLF after the chunk data.
      size_t n = std::strtoul(buf_.c_str(), nullptr, 16);
      r.raw += buf_.substr(0, le + 2);
      buf_.erase(0, le + 2);
      while (buf_.size() < n + 2) {
        if (!fill()) return std::nullopt;
      }
      r.body += buf_.substr(0, n);
      r.raw += buf_.substr(0, n + 2);
      buf_.erase(0, n + 2);
      if (n == 0) return r;
    }
  }
  if (r.has("Content-Length")) {
    size_t n = std::strtoull(r.header("Content-Length").c_str(), nullptr, 10);
    while (buf_.size() < n) {
      if (!fill()) return std::nullopt;
    }
    r.body = buf_.substr(0, n);
    buf_.erase(0, n);
  } else {
    // With neither framing header, the body is whatever arrives until fill fails.
    while (fill()) {
    }
    r.body = std::move(buf_);
    buf_.clear();
  }
  r.raw += r.body;
  return r;
}

std::string rawClient::readToEnd() {
  while (fill()) {
  }
  std::string out = std::move(buf_);
  buf_.clear();
  return out;
}

bool rawClient::closedByPeer() {
  if (!buf_.empty()) return false;
  char c;
  for (;;) {
    ssize_t n = ::recv(fd_, &c, 1, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0 || (n < 0 && errno == ECONNRESET)) return true;
    // The probed byte goes back into the buffer so that a later read still sees it.
    if (n > 0) buf_.push_back(c);
    return false;  // data, or a timeout: the server did not close
  }
}

std::string rawClient::readExactly(size_t n) {
  while (buf_.size() < n) {
    if (!fill()) break;
  }
  std::string out = buf_.substr(0, n);
  buf_.erase(0, out.size());
  return out;
}

std::optional<response> roundTrip(int port, std::string_view request, bool headRequest) {
  rawClient c(port);
  if (!c.connected() || !c.send(request)) return std::nullopt;
  return c.read(headRequest);
}

std::string withoutDate(std::string raw) {
  size_t p = raw.find("\r\nDate: ");
  if (p == std::string::npos) return raw;
  // Searching past the leading CRLF finds the one that ends the Date line; erasing up to it leaves
  // a single CRLF between the neighbouring lines.
  size_t e = raw.find("\r\n", p + 2);
  raw.erase(p, e - p);
  return raw;
}

}  // namespace vorn::http::testing
