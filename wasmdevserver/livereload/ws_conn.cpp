/*
 * Sends frames to one client through a bounded queue and discards what the client sends. Each send
 * goes through enqueue, which stores the message under the lock and then calls pump. Pump starts a
 * single write, whose completion removes the front item and pumps again, so bytes leave in queue
 * order. Pending callbacks keep the object alive through shared_from_this, so it must be owned by
 * a shared_ptr.
 */
#include "wasmdevserver/livereload/ws_conn.hpp"

#include <utility>

namespace vorn::wasmdevserver::livereload {

std::string frameHeader(uint64_t n) {
  std::string h;
  h.push_back(static_cast<char>(0x81));  // FIN + opcode 1 (text)
  if (n < 126) {
    h.push_back(static_cast<char>(n));
  } else if (n < 65536) {
    h.push_back(static_cast<char>(126));
    // High byte first: n = 300 gives 0x01 0x2c.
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
  return sendText(std::make_shared<const std::string>(message));
}

Error wsConn::sendRaw(std::string bytes) {
  return enqueue(std::make_shared<const std::string>(std::move(bytes)), false);
}

Error wsConn::sendText(std::shared_ptr<const std::string> message) {
  return enqueue(std::move(message), true);
}

Error wsConn::enqueue(std::shared_ptr<const std::string> message, bool frame) {
  bool full = false;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return Error::New("use of closed network connection");
    // The item being written still counts, as it leaves the queue only on completion. The byte
    // limit applies only when something is queued, so one oversized message can still go out
    // alone.
    if (queue_.size() >= kMaxQueuedFrames ||
        (!queue_.empty() && queuedBytes_ + message->size() > kMaxQueuedBytes)) {
      closed_ = true;
      full = true;
    } else {
      queuedBytes_ += message->size();
      queue_.push_back({std::move(message), frame});
    }
  }
  // The lock is released before closing, because closing ends a pending write and that write's
  // callback takes mu_ too.
  if (full) {
    conn_->close();
    return Error::New("live-reload client is not reading: send queue full");
  }
  pump();
  return {};
}

// Starts the next frame unless one is on its way. Called without the lock held: a write may
// complete (and call back here) before writeAsync returns.
void wsConn::pump() {
  std::string frame;
  {
    std::lock_guard<std::mutex> lock(mu_);
    // Returning while a write is on its way loses nothing: its callback pumps again.
    if (writing_ || closed_ || queue_.empty()) return;
    writing_ = true;
    const item& next = queue_.front();
    // 10 is the longest header: two bytes plus a 64-bit length.
    frame.reserve(next.bytes->size() + 10);
    if (next.frame) frame = frameHeader(next.bytes->size());
    frame += *next.bytes;
  }
  conn_->writeAsync(std::move(frame), sendTimeout_, [self = shared_from_this()](Error err) {
    {
      std::lock_guard<std::mutex> lock(self->mu_);
      self->writing_ = false;
      if (!self->queue_.empty()) {
        self->queuedBytes_ -= self->queue_.front().bytes->size();
        self->queue_.pop_front();
      }
      // A failed or timed-out write leaves the stream mid-frame: the connection is done.
      if (err.failed()) self->closed_ = true;
    }
    if (err.failed()) {
      self->conn_->close();
      return;
    }
    self->pump();
  });
}

void wsConn::startReader(std::function<void()> ended) {
  // Stored before the first read starts, since that read's callback may already need it.
  ended_ = std::move(ended);
  readNext();
}

void wsConn::readNext() {
  conn_->readAsync(readBuf_, sizeof readBuf_, [self = shared_from_this()](Result<size_t> n) {
    // Zero bytes means the stream has ended. Each read starts only after the last one completed,
    // so readBuf_ has one user at a time.
    if (n.ok() && *n > 0) return self->readNext();
    self->close();
    if (auto ended = std::move(self->ended_)) ended();
  });
}

void wsConn::close() {
  {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
  }
  conn_->close();
}

}  // namespace vorn::wasmdevserver::livereload
