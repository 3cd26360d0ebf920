#include "wasmdevserver/ws_conn.hpp"

#include <utility>

namespace vorn::wasmdevserver {

std::string frameHeader(uint64_t n) {
  std::string h;
  h.push_back(static_cast<char>(0x81));  // FIN + opcode 1 (text)
  if (n < 126) {
    h.push_back(static_cast<char>(n));
  } else if (n < 65536) {
    // For n = 300 the bytes after 0x81 are 126, 0x01, 0x2c.
    h.push_back(static_cast<char>(126));
    h.push_back(static_cast<char>((n >> 8) & 0xff));
    h.push_back(static_cast<char>(n & 0xff));
  } else {
    h.push_back(static_cast<char>(127));
    for (int shift = 56; shift >= 0; shift -= 8) h.push_back(static_cast<char>((n >> shift) & 0xff));
  }
  return h;
}

wsConn::wsConn(std::shared_ptr<vorn::http::Conn> conn, std::chrono::milliseconds sendTimeout)
    : conn_(std::move(conn)), sendTimeout_(sendTimeout) {}

Error wsConn::sendText(std::string_view message) {
  std::lock_guard<std::mutex> lock(mu_);
  using clock = std::chrono::steady_clock;
  const auto deadline = clock::now() + sendTimeout_;

  Error err = conn_->write(frameHeader(message.size()), sendTimeout_);
  if (err.ok() && !message.empty()) {
    // The payload gets what is left of the frame's budget, so a client that drains slowly
    // cannot stretch one frame to twice the limit.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - clock::now());
    if (left < std::chrono::milliseconds(1)) left = std::chrono::milliseconds(1);
    err = conn_->write(message, left);
  }
  if (err.failed()) conn_->close();
  return err;
}

void wsConn::close() { conn_->close(); }

}  // namespace vorn::wasmdevserver
