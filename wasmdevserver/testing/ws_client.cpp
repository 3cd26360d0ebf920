/*
 * Reads a server's WebSocket frames from a raw connection and builds the handshake text, which the
 * caller sends itself. Each read in readFrame goes through readN, so a stream that ends inside a
 * frame gives nullopt, not a partial frame.
 */
#include "wasmdevserver/testing/ws_client.hpp"

#include <cstdint>
#include <utility>

namespace vorn::wasmdevserver::testing {

std::unique_ptr<wsClient> wsClient::dial(int port, int rcvbuf) {
  std::unique_ptr<wsClient> c(new wsClient(port, rcvbuf));
  if (!c->connected()) return nullptr;
  return c;
}

std::optional<std::string> wsClient::readN(size_t n) {
  std::string out = readExactly(n);
  if (out.size() < n) return std::nullopt;
  return out;
}

std::optional<wsClient::Frame> wsClient::readFrame() {
  auto h = readN(2);
  if (!h) return std::nullopt;
  Frame f;
  f.header = *h;
  // The low seven bits hold the length itself up to 125; the mask bit is cleared from n but stays
  // in f.header.
  uint64_t n = static_cast<unsigned char>((*h)[1]) & 0x7f;
  size_t extra = n == 126 ? 2 : n == 127 ? 8
                                         : 0;
  if (extra) {
    auto ext = readN(extra);
    if (!ext) return std::nullopt;
    f.header += *ext;
    n = 0;
    // Most significant byte first: 01 00 gives 1, then (1 << 8) | 0 = 256.
    for (unsigned char c : *ext) n = (n << 8) | c;
  }
  auto p = readN(static_cast<size_t>(n));
  if (!p) return std::nullopt;
  f.payload = std::move(*p);
  return f;
}

std::string upgradeRequest(int port, const std::string& extra, const std::string& key, const std::string& target) {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
         "\r\nSec-WebSocket-Version: 13\r\n" + extra + "\r\n";
}

}  // namespace vorn::wasmdevserver::testing
