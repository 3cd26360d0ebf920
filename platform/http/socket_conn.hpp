// A TCP connection as a descriptor: the server's transport while it manages the connection,
// and the Conn a handler receives when it takes the connection over.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/http/handler.hpp"
#include "platform/http/transport.hpp"

namespace vorn::http {

// The "host:port" of a connected socket's peer ("[::1]:5000" for IPv6; IPv4-mapped
// addresses of a dual-stack listener print as IPv4).
std::string peerAddress(int fd);

// A taken-over connection. Owns the descriptor and closes it when the last reference goes.
// One reader at a time; writes may come from any thread but should be serialised by the
// caller so that messages do not interleave.
class socketConn final : public Conn {
 public:
  socketConn(int fd, std::string buffered);
  ~socketConn() override;
  Result<size_t> read(char* buf, size_t n) override;
  Error write(std::string_view data, std::chrono::milliseconds timeout) override;
  void close() override;

 private:
  int fd_;
  std::string buffered_;
  size_t bufferedPos_ = 0;
  std::atomic<bool> closed_{false};
};

// The server's side of one accepted connection. `release` runs once when the descriptor
// stops being the server's (taken over, or about to be closed), so the server never shuts
// down a descriptor number that has been reused.
class socketTransport final : public transport {
 public:
  socketTransport(int fd, std::chrono::milliseconds writeTimeout, std::function<void()> release);
  ~socketTransport() override;  // closes the descriptor unless it was taken over

  size_t readSome(char* buf, size_t n, clock::time_point deadline,
                  boost::system::error_code& ec) override;
  size_t writeSome(const char* buf, size_t n, boost::system::error_code& ec) override;
  std::shared_ptr<Conn> takeOver(std::string buffered) override;
  void lingerClose() override;
  std::string remoteAddr() const override { return remote_; }

 private:
  int fd_;
  std::chrono::milliseconds writeTimeout_;
  std::function<void()> release_;
  std::string remote_;
};

}  // namespace vorn::http
