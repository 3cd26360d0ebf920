// One browser's live-reload connection: unmasked RFC 6455 text frames, server to client.
//
// The server only ever sends single, complete text frames (no fragments, pings or close
// frames); what the browser sends is read and discarded by the hub's reader task.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/http/handler.hpp"

namespace vorn::wasmdevserver {

// How long one frame may take to go out before the client is given up on.
inline constexpr std::chrono::milliseconds kSendTimeout{5000};

// The header of a final, unmasked text frame carrying `n` payload bytes: 0x81, then the
// length in 7 bits (n < 126), as 126 and 16 bits big-endian (n < 65536), or as 127 and 64 bits
// big-endian.
//   frameHeader(125) == "\x81\x7d"    frameHeader(126) == "\x81\x7e\x00\x7e"
std::string frameHeader(uint64_t n);

class wsConn {
 public:
  explicit wsConn(std::shared_ptr<vorn::http::Conn> conn,
                  std::chrono::milliseconds sendTimeout = kSendTimeout);

  // Sends `message` as one text frame: the header in one write and the payload in a second,
  // both under this connection's lock so frames from different senders never interleave.
  // The whole frame must go out within the send timeout. A failed or timed-out send leaves
  // the stream mid-frame, so the connection is closed before the error is returned.
  Error sendText(std::string_view message);

  // Closes the underlying connection; a blocked read returns. Safe to repeat.
  void close();

  vorn::http::Conn& conn() { return *conn_; }

 private:
  std::mutex mu_;
  std::shared_ptr<vorn::http::Conn> conn_;
  std::chrono::milliseconds sendTimeout_;
};

}  // namespace vorn::wasmdevserver
