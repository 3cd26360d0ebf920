// One request's parse: Beast's HTTP/1.1 tokenizer, with this server's limits and framing rules
// on top, filling a Request directly (no Beast message in between).
//
// Beast's own message type throws std::length_error for a field name or value of 65,534 bytes
// or more, and merges chunked trailers into the header; this parser keeps every field below
// the field limit (so nothing can reach that throw), drops trailers after counting them
// against the header limit, and refuses the framings of RFC 9112 section 6 that a peer could
// read differently (smuggling): a Transfer-Encoding that does not end in chunked, chunked
// twice, a coding other than chunked, or Transfer-Encoding together with Content-Length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <boost/beast/http/basic_parser.hpp>

#include "platform/http/handler.hpp"

namespace vorn::http {

struct parseLimits {
  size_t headerBytes;  // request line and header block; the trailer block has the same limit
  size_t fieldBytes;   // one field's name and value together, and the request line
  size_t bodyBytes;
};

// What the server answers when a request cannot be parsed. status 0: nothing, the connection
// just ends (the peer left, or a timeout).
struct rejection {
  int status = 0;
  std::string detail;
};

class requestParser final : public boost::beast::http::basic_parser<true> {
 public:
  explicit requestParser(parseLimits limits);

  // The answer for a parse that ended with `ec` (a Beast error or a socket error); `unread` is
  // what the parser left in the buffer (for a bad request line, the line itself).
  rejection rejectionFor(const boost::system::error_code& ec, std::string_view unread) const;

  std::string method;
  std::string target;
  int version = 11;  // 10 or 11 (Beast takes only HTTP/1.x)
  Headers headers;
  std::string body;

 private:
  using sv = boost::beast::string_view;
  void on_request_impl(boost::beast::http::verb, sv method, sv target, int version,
                       boost::system::error_code& ec) override;
  void on_response_impl(int, sv, int, boost::system::error_code& ec) override;
  void on_field_impl(boost::beast::http::field f, sv name, sv value,
                     boost::system::error_code& ec) override;
  void on_header_impl(boost::system::error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& length,
                         boost::system::error_code& ec) override;
  size_t on_body_impl(sv data, boost::system::error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t, sv, boost::system::error_code& ec) override;
  size_t on_chunk_body_impl(std::uint64_t, sv data,
                            boost::system::error_code& ec) override;
  void on_finish_impl(boost::system::error_code& ec) override;

  // Refuses the request with `status` from inside a callback.
  void refuse(boost::system::error_code& ec, int status, std::string detail);

  parseLimits limits_;
  bool headerDone_ = false;
  size_t headerBytes_ = 0;
  size_t trailerBytes_ = 0;
  std::string transferEncoding_;  // every Transfer-Encoding line, joined with ","
  bool hasLength_ = false;
  int refused_ = 0;
  std::string refusedDetail_;
};

// Before a request, for whatever feeds the parser (it must see neither): RFC 9112 section 2.2
// has a server ignore empty lines (CRLF) received before a request line, which some clients
// send after a POST body. The count of such bytes at the start of `unread`; a CR at its very
// end is not counted, since it may begin one.
size_t emptyLinesBefore(std::string_view unread);

// RFC 9110 section 2.5: a request line of a later HTTP/1.x minor version ("HTTP/1.2") is
// processed as HTTP/1.1, the highest version this server implements. Rewrites such a version
// in place to "HTTP/1.1" in `unread`, a request's first bytes (call it each time more of the
// request line has arrived); a different major version is left to be answered 505.
void treatLaterMinorAsHTTP11(char* unread, size_t n);

// True when `host` is a valid Host field value: empty, or uri-host [":" port] of RFC 3986
// (a bracketed IPv6 literal, or a name or IPv4 address of unreserved, sub-delim and
// percent-escaped characters).
bool validHostField(std::string_view host);

}  // namespace vorn::http
