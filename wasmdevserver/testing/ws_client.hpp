// The dev server's test client: the exact-bytes HTTP client plus the WebSocket opening handshake
// and reading the server's unmasked frames byte for byte.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/http/testing/raw_client.hpp"

namespace vorn::wasmdevserver::testing {

class wsClient : public http::testing::rawClient {
 public:
  // Connects to 127.0.0.1:port (nullptr when that fails). `rcvbuf` > 0 shrinks the receive
  // buffer, so that the server meets a slow reader. Reads give up after 60 s.
  static std::unique_ptr<wsClient> dial(int port, int rcvbuf = 0);

  // Exactly `n` bytes, or nullopt when the stream ends first.
  std::optional<std::string> readN(size_t n);

  struct Frame {
    std::string header;  // the raw header bytes
    std::string payload;
  };
  // One server frame; nullopt at the end of the stream. Masked frames are never expected from
  // a server, so a set mask bit is returned as is for the test to reject.
  std::optional<Frame> readFrame();

 private:
  wsClient(int port, int rcvbuf) : rawClient(port, 60, rcvbuf) {}
};

// A WebSocket opening handshake for "/livereload" (or `target`, "/livereload?age=5" say).
// `extra` holds further header lines, each ending in "\r\n".
std::string upgradeRequest(int port, const std::string& extra = "",
                           const std::string& key = "dGhlIHNhbXBsZSBub25jZQ==", const std::string& target = "/livereload");

}  // namespace vorn::wasmdevserver::testing
