// A TCP connection a handler took over from the server (see ResponseWriter::hijack). It stays
// on the I/O thread that served it: asynchronous reads and writes run there, so a connection
// that lives for hours (a live-reload socket) costs no thread; the blocking forms wait on
// the descriptor directly, for callers with a thread of their own.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/http/handler.hpp"

namespace vorn::http {

// The "host:port" of a connected socket's peer ("[::1]:5000" for IPv6; IPv4-mapped
// addresses of a dual-stack listener print as IPv4).
std::string peerAddress(int fd);

class socketConn final : public Conn, public std::enable_shared_from_this<socketConn> {
 public:
  // `owner` keeps the socket's I/O context alive as long as the socket; `gone` runs once when
  // the connection is destroyed (the server counts open descriptors).
  socketConn(std::shared_ptr<void> owner, boost::asio::ip::tcp::socket sock, std::string buffered,
             std::function<void()> gone);
  ~socketConn() override;

  Result<size_t> read(char* buf, size_t n) override;
  vorn::Error write(std::string_view data, std::chrono::milliseconds timeout) override;
  void close() override;
  void readAsync(char* buf, size_t n, std::function<void(Result<size_t>)> done) override;
  void writeAsync(std::string data, std::chrono::milliseconds timeout,
                  std::function<void(vorn::Error)> done) override;

 private:
  void writeMore(std::shared_ptr<std::string> data, size_t at,
                 std::function<void(vorn::Error)> done);

  std::shared_ptr<void> owner_;  // first member: destroyed last, after the socket
  boost::asio::ip::tcp::socket sock_;
  boost::asio::steady_timer timer_;
  int fd_;
  std::string buffered_;
  size_t bufferedPos_ = 0;
  std::atomic<bool> closed_{false};
  std::function<void()> gone_;
  unsigned writeGeneration_ = 0;  // I/O thread only: which write the timer belongs to
};

}  // namespace vorn::http
