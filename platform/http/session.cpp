#include "platform/http/session.hpp"

#include <algorithm>
#include <exception>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/system/system_error.hpp>

#include "platform/http/exchange.hpp"
#include "platform/log/log.hpp"

namespace vorn::http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using boost::system::error_code;

// A write may take only part of the data, so the rest is offered again. On false, a prefix may
// already have been sent.
bool writeAll(transport& t, std::string_view data) {
  while (!data.empty()) {
    error_code ec;
    size_t n = t.writeSome(data.data(), data.size(), ec);
    if (ec) return false;
    data.remove_prefix(n);
  }
  return true;
}

// What Beast's synchronous parser reads through.
class requestStream {
 public:
  // The deadline is fixed here, once per request: header and body reads share it, and a client
  // trickling bytes does not extend it.
  requestStream(transport& t, std::chrono::seconds timeout)
      : t_(t), deadline_(transport::clock::now() + timeout) {}

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, error_code& ec) {
    // Fills only the first non-empty buffer; a short read is fine, as Beast calls again for more.
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
         ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      return t_.readSome(static_cast<char*>(b.data()), b.size(), deadline_, ec);
    }
    ec = {};
    return 0;
  }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers) {
    error_code ec;
    size_t n = read_some(buffers, ec);
    if (ec) throw boost::system::system_error(ec);
    return n;
  }

 private:
  transport& t_;
  transport::clock::time_point deadline_;
};

// Reads a request's header as bhttp::read_header does, with what comes before a request
// handled first (see emptyLinesBefore and treatLaterMinorAsHTTP11). False when the stream
// ended before any byte of a request.
bool readHeader(requestStream& stream, beast::flat_buffer& buffer, requestParser& parser,
                error_code& ec) {
  bool started = false;
  for (;;) {
    auto unread = [&] { return std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()); };
    if (!started) {
      buffer.consume(emptyLinesBefore(unread()));
      started = buffer.size() > 1 || (buffer.size() == 1 && unread()[0] != '\r');
    }
    if (started) {
      treatLaterMinorAsHTTP11(static_cast<char*>(buffer.data().data()), buffer.size());
      ec = {};
      buffer.consume(parser.put(buffer.data(), ec));
      if (!ec && parser.is_header_done()) return true;
      if (ec && ec != bhttp::error::need_more) return true;
    }
    if (buffer.size() >= buffer.max_size()) {
      ec = bhttp::error::buffer_overflow;
      return true;
    }
    size_t room = std::min<size_t>(buffer.max_size() - buffer.size(), 64 << 10);
    size_t n = stream.read_some(buffer.prepare(room), ec);
    buffer.commit(n);
    if (ec == asio::error::eof) {
      if (!started && buffer.size() == 0) return false;
      ec = bhttp::error::partial_message;
      return true;
    }
    if (ec) return true;
  }
}

// A status of 0 means there is nothing to answer, so the connection ends silently.
void reject(transport& t, const rejection& r) {
  if (r.status != 0 && writeAll(t, protocolErrorBytes(r.status, r.detail))) t.lingerClose();
}

void serveRequests(transport& t, const Router& router, const ServerOptions& options) {
  // Bounded, so that an unending trailer block or request line cannot grow it without limit:
  // Beast reports buffer_overflow, answered like an over-long header.
  beast::flat_buffer buffer(options.maxHeaderBytes + (64u << 10));
  auto unread = [&] {
    return std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size());
  };
  for (;;) {
    requestParser parser({options.maxHeaderBytes, options.maxFieldBytes, options.maxBodyBytes});
    requestStream stream(t, std::chrono::seconds(options.readTimeoutSeconds));

    error_code ec;
    if (!readHeader(stream, buffer, parser, ec)) return;
    if (ec) return reject(t, parser.rejectionFor(ec, unread()));
    if (parser.headers.has("Expect")) {
      if (!expectsContinue(parser.headers.get("Expect"))) return reject(t, {417, ""});
      // The client waits for this before it sends the body; the limits were checked already.
      if (parser.version >= 11 && !parser.is_done() &&
          !writeAll(t, "HTTP/1.1 100 Continue\r\n\r\n")) {
        return;
      }
    }
    if (!parser.is_done()) {
      bhttp::read(stream, buffer, parser, ec);
      if (ec) return reject(t, parser.rejectionFor(ec, unread()));
    }
    bool keepAlive = parser.keep_alive();
    int version = parser.version;
    Request req;
    if (rejection r = takeRequest(parser, t.remoteAddr(), req); r.status != 0) return reject(t, r);

    std::string out;
    writerIO io;
    io.sendNow = [&t](std::string_view bytes) -> ssize_t {
      return writeAll(t, bytes) ? static_cast<ssize_t>(bytes.size()) : -1;
    };
    io.takeOver = [&t, &buffer, unread]() -> std::shared_ptr<Conn> {
      auto conn = t.takeOver(std::string(unread()));
      if (conn) buffer.consume(buffer.size());
      return conn;
    };
    responseWriter w(std::move(io), out, req.method == "HEAD", version, keepAlive);
    runHandler(router, w, req);
    if (w.hijacked()) return;
    if (!writeAll(t, out) || !w.reusable()) return;
  }
}

}  // namespace

void serveConnection(transport& t, const Router& router, const ServerOptions& options) {
  // Nothing a client sends may end the process: whatever escapes the request loop (an
  // allocation failure, a fault in a library below it) ends this connection only.
  try {
    serveRequests(t, router, options);
  } catch (const std::exception& e) {
    log::Printf("http: connection from %s ended: %s", t.remoteAddr().c_str(), e.what());
  } catch (...) {
    log::Printf("http: connection from %s ended by an unknown failure", t.remoteAddr().c_str());
  }
}

}  // namespace vorn::http
