// One browser's live-reload connection: unmasked RFC 6455 text frames, server to client.
//
// The server only ever sends single, complete text frames (no fragments, pings or close
// frames); what the browser sends is read and discarded. Frames wait in the connection's own
// bounded queue and one writer sends them in order, asynchronously, each within the send
// timeout: a browser that stops reading fills its queue or times out and is closed, and
// never holds up anyone else.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/http/handler.hpp"

namespace vorn::wasmdevserver::livereload {

// How long one frame may take to go out before the client is given up on.
inline constexpr std::chrono::milliseconds kSendTimeout{5000};
// Frames a browser may have waiting; one more and it is dropped. A build reports a few
// messages per change, so only a browser that stopped reading gets near this.
inline constexpr size_t kMaxQueuedFrames = 64;
// Bytes a browser may have waiting (a frame larger than this alone still goes).
inline constexpr size_t kMaxQueuedBytes = 64 << 20;

// The header of a final, unmasked text frame carrying `n` payload bytes: 0x81, then the
// length in 7 bits (n < 126), as 126 and 16 bits big-endian (n < 65536), or as 127 and 64 bits
// big-endian.
//   frameHeader(125) == "\x81\x7d"    frameHeader(126) == "\x81\x7e\x00\x7e"
std::string frameHeader(uint64_t n);

class wsConn : public std::enable_shared_from_this<wsConn> {
 public:
  explicit wsConn(std::shared_ptr<vorn::http::Conn> conn,
                  std::chrono::milliseconds sendTimeout = kSendTimeout);

  // Queues `message` as one text frame behind the frames already queued, and returns at once.
  // Fails, closing the connection, when it is closed already or its queue is full. The
  // queue is guarded by this connection's lock, so frames of different senders never mix.
  Error sendText(std::shared_ptr<const std::string> message);
  Error sendText(std::string_view message);
  // Queues `bytes` as they are, unframed: the handshake answer, which must precede every frame.
  Error sendRaw(std::string bytes);

  // Reads and discards what the browser sends until the stream ends or fails, then closes the
  // connection and calls `ended` once. Needs no thread.
  void startReader(std::function<void()> ended);

  // Closes the underlying connection; a pending read or write ends. Safe to repeat.
  void close();

 private:
  Error enqueue(std::shared_ptr<const std::string> bytes, bool frame);
  void pump();
  void readNext();

  std::mutex mu_;  // guards the fields below
  struct item {
    std::shared_ptr<const std::string> bytes;
    bool frame;  // send with a text frame header
  };
  std::deque<item> queue_;
  size_t queuedBytes_ = 0;
  bool writing_ = false;
  bool closed_ = false;

  std::shared_ptr<vorn::http::Conn> conn_;
  std::chrono::milliseconds sendTimeout_;
  std::function<void()> ended_;  // the reader's only
  char readBuf_[4096];
};

}  // namespace vorn::wasmdevserver::livereload
