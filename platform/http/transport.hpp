// Where one connection's bytes come from and go to for the blocking request loop of
// session.cpp: memory, for ServeBytes. (The server's own connections are asynchronous, see
// connection.hpp; both share the parser, the writer and the way from one to the other.)
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include <boost/system/error_code.hpp>

#include "platform/http/handler.hpp"

namespace vorn::http {

class transport {
 public:
  using clock = std::chrono::steady_clock;
  virtual ~transport() = default;

  // Reads at most `n` (> 0) bytes, waiting no later than `deadline`. At the end of the stream
  // returns 0 with boost::asio::error::eof; past the deadline, boost::asio::error::timed_out.
  virtual size_t readSome(char* buf, size_t n, clock::time_point deadline,
                          boost::system::error_code& ec) = 0;
  // Writes at least one byte of the `n` (> 0) given, or fails; a write that cannot make
  // progress within the transport's write timeout fails with timed_out.
  virtual size_t writeSome(const char* buf, size_t n, boost::system::error_code& ec) = 0;
  // Hands the connection to a handler, with `buffered` (bytes read past the request) to be
  // read first. Afterwards this transport must not touch the connection. nullptr when the
  // transport cannot give it up.
  virtual std::shared_ptr<Conn> takeOver(std::string buffered) = 0;
  // After an error response: stop sending and give the peer a moment to read it before the
  // connection goes, so that unread request bytes do not turn the close into a reset.
  virtual void lingerClose() = 0;
  virtual std::string remoteAddr() const = 0;
};

}  // namespace vorn::http
