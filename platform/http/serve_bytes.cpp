/*
 * Plays both ends of one connection in memory: the request loop reads from the caller's view of
 * the input and each write is appended to a shared sink, whose contents are copied out when the
 * loop returns. A takeover moves the unread input into a connection object that owns it but keeps
 * writing to the same sink, so the output of both stays in one sequence.
 */
#include "platform/http/serve_bytes.hpp"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <boost/asio/error.hpp>

#include "platform/http/session.hpp"

namespace vorn::http {

namespace {

// The response bytes, shared with a connection a handler took over, which may write after
// the request loop has ended.
struct sink {
  std::mutex mu;
  std::string bytes;
  void append(std::string_view s) {
    std::lock_guard<std::mutex> lock(mu);
    bytes.append(s);
  }
};

class memoryConn final : public Conn {
 public:
  memoryConn(std::string input, std::shared_ptr<sink> out)
      : input_(std::move(input)), out_(std::move(out)) {}

  Result<size_t> read(char* buf, size_t n) override {
    std::lock_guard<std::mutex> lock(mu_);
    if (closed_) return vorn::Error::New("use of closed network connection");
    // With no input left this is 0, so the read succeeds with zero bytes instead of failing; only
    // a closed connection gives an error.
    size_t k = std::min(n, input_.size() - pos_);
    std::memcpy(buf, input_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  vorn::Error write(std::string_view data, std::chrono::milliseconds) override {
    {
      // Released before the append, so this lock and the sink's are never held together.
      std::lock_guard<std::mutex> lock(mu_);
      if (closed_) return vorn::Error::New("use of closed network connection");
    }
    out_->append(data);
    return {};
  }
  void close() override {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
  }

 private:
  std::mutex mu_;
  std::string input_;
  size_t pos_ = 0;
  bool closed_ = false;
  std::shared_ptr<sink> out_;
};

class memoryTransport final : public transport {
 public:
  memoryTransport(std::string_view in, std::shared_ptr<sink> out) : in_(in), out_(std::move(out)) {}

  size_t readSome(char* buf, size_t n, clock::time_point, boost::system::error_code& ec) override {
    ec = {};
    // End of input is reported by the call after the last byte was handed out, never together with
    // data.
    if (pos_ == in_.size()) {
      ec = boost::asio::error::eof;
      return 0;
    }
    size_t k = std::min(n, in_.size() - pos_);
    std::memcpy(buf, in_.data() + pos_, k);
    pos_ += k;
    return k;
  }
  size_t writeSome(const char* buf, size_t n, boost::system::error_code& ec) override {
    ec = {};
    out_->append(std::string_view(buf, n));
    return n;
  }
  std::shared_ptr<Conn> takeOver(std::string buffered) override {
    // Bytes the loop had read ahead come first, then the unread rest, which keeps the client's
    // order. Copying them frees the connection from the lifetime of `in_`.
    buffered.append(in_.substr(pos_));
    pos_ = in_.size();
    return std::make_shared<memoryConn>(std::move(buffered), out_);
  }
  void lingerClose() override {}
  std::string remoteAddr() const override { return "192.0.2.1:1234"; }

 private:
  std::string_view in_;
  size_t pos_ = 0;
  std::shared_ptr<sink> out_;
};

}  // namespace

std::string ServeBytes(const Router& router, std::string_view raw, ServerOptions options) {
  auto out = std::make_shared<sink>();
  memoryTransport t(raw, out);
  serveConnection(t, router, options);
  // The result is copied before the lock is released, so a connection still writing on another
  // thread cannot change the string midway.
  std::lock_guard<std::mutex> lock(out->mu);
  return out->bytes;
}

}  // namespace vorn::http
