// A deliberately small HTTP/1.1 client over a raw loopback socket, for tests that must see
// the exact bytes a server sends (and send it bytes no real client would).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::http::testing {

struct response {
  int status = 0;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // in arrival order
  std::string body;                                          // de-chunked
  std::string raw;                                           // the status line, header block and body exactly as received

  // First value of `name` (case-insensitive), or "" when absent.
  std::string header(std::string_view name) const;
  bool has(std::string_view name) const;
};

class rawClient {
 public:
  // Connects to 127.0.0.1:port. Reads and writes give up after `timeoutSeconds` so that a
  // broken server fails a test instead of hanging it. `rcvbuf` > 0 shrinks the receive buffer
  // (set before connecting, so the advertised window stays small), for tests of a server
  // writing to a slow reader.
  explicit rawClient(int port, int timeoutSeconds = 60, int rcvbuf = 0);
  ~rawClient();
  rawClient(const rawClient&) = delete;
  rawClient& operator=(const rawClient&) = delete;

  bool connected() const { return fd_ >= 0; }
  bool send(std::string_view bytes);
  void shutdownWrite();

  // Everything up to and including the first "\r\n\r\n"; "" when the stream ends first.
  std::string readHead();
  // Reads one response. `headRequest`: the response to a HEAD, which has no body whatever
  // its headers say. nullopt when the connection ends (or times out) before a whole response.
  std::optional<response> read(bool headRequest = false);
  // Everything until the server closes the connection.
  std::string readToEnd();
  // True when the server closed the connection: nothing more arrives.
  bool closedByPeer();
  // Exactly `n` bytes, or fewer if the connection ends first.
  std::string readExactly(size_t n);

 private:
  bool fill();
  int fd_ = -1;
  std::string buf_;
};

// One request on a fresh connection.
std::optional<response> roundTrip(int port, std::string_view request, bool headRequest = false);

// `raw` without its Date header line, for byte-for-byte comparisons.
std::string withoutDate(std::string raw);

}  // namespace vorn::http::testing
