#include "platform/http/session.hpp"

#include <cstdio>
#include <ctime>
#include <limits>
#include <exception>
#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/system/system_error.hpp>

#include "platform/http/file_server.hpp"
#include "platform/http/http_date.hpp"
#include "platform/http/reply.hpp"
#include "platform/http/request_parser.hpp"
#include "platform/http/status.hpp"
#include "platform/http/url.hpp"
#include "platform/log/log.hpp"

namespace vorn::http {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using boost::system::error_code;

// Responses without a declared length are buffered up to this size so that they still go out
// with a Content-Length; beyond it they are sent chunked. With a declared length, a smaller
// buffer suffices: it only saves system calls.
constexpr size_t kUndeclaredBuffer = 1 << 20;
constexpr size_t kDeclaredBuffer = 64 << 10;
constexpr size_t kSniffLen = 512;

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return out;
}

bool writeAll(transport& t, std::string_view data) {
  while (!data.empty()) {
    error_code ec;
    size_t n = t.writeSome(data.data(), data.size(), ec);
    if (ec) return false;
    data.remove_prefix(n);
  }
  return true;
}

// What Beast's synchronous parser reads through: the transport under this request's deadline.
// Until the request's first byte the idle timeout runs; from that byte on, the whole request
// must arrive within the read timeout, so a client trickling bytes cannot hold a thread.
class requestStream {
 public:
  requestStream(transport& t, const ServerOptions& o, bool started)
      : t_(t), read_(std::chrono::seconds(o.readTimeoutSeconds)), started_(started) {
    deadline_ = transport::clock::now() +
                (started ? read_ : std::chrono::seconds(o.idleTimeoutSeconds));
  }

  template <class MutableBuffers>
  size_t read_some(const MutableBuffers& buffers, error_code& ec) {
    for (auto it = asio::buffer_sequence_begin(buffers); it != asio::buffer_sequence_end(buffers);
         ++it) {
      asio::mutable_buffer b = *it;
      if (b.size() == 0) continue;
      size_t n = t_.readSome(static_cast<char*>(b.data()), b.size(), deadline_, ec);
      if (n > 0 && !started_) {
        started_ = true;
        deadline_ = transport::clock::now() + read_;
      }
      return n;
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
  std::chrono::seconds read_;
  bool started_;
  transport::clock::time_point deadline_;
};

// An answer the server gives on its own, when a request cannot reach a handler. The
// connection always ends after it: what follows the bad request cannot be trusted to start
// at a message boundary.
void protocolError(transport& t, int code, std::string_view detail = {}) {
  std::string body = std::to_string(code) + " " + std::string(StatusText(code));
  if (!detail.empty()) body += ": " + std::string(detail);
  std::string out = "HTTP/1.1 " + std::to_string(code) + " " + std::string(StatusText(code)) +
                    "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
                    "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  if (writeAll(t, out)) t.lingerClose();
}

bool bodyAllowed(int status) { return !(status >= 100 && status < 200) && status != 204 && status != 304; }

bool validFieldName(std::string_view name) {
  if (name.empty()) return false;
  for (unsigned char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!ok) {
      switch (c) {
        case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+':
        case '-': case '.': case '^': case '_': case '`': case '|': case '~':
          ok = true;
          break;
        default:
          break;
      }
    }
    if (!ok) return false;
  }
  return true;
}

// Header values come from handlers and may hold request data; a line break in one would let
// that data write headers of its own, so CR, LF and NUL become spaces.
void appendField(std::string& out, std::string_view name, std::string_view value) {
  if (!validFieldName(name)) return;
  out.append(name);
  out.append(": ");
  for (char c : value) out.push_back(c == '\r' || c == '\n' || c == '\0' ? ' ' : c);
  out.append("\r\n");
}

std::string statusLine(int status) {
  return "HTTP/1.1 " + std::to_string(status) + " " + std::string(StatusText(status)) + "\r\n";
}

int64_t parseLength(std::string_view s) {
  if (s.empty() || s.size() > 18) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

class connWriter final : public ResponseWriter {
 public:
  connWriter(transport& t, const Request& r, int version, bool keepAlive,
             beast::flat_buffer& pending)
      : t_(t), version_(version), keepAlive_(keepAlive), isHead_(r.method == "HEAD"),
        pending_(pending) {}

  Headers& header() override { return header_; }

  void writeHeader(int status) override {
    if (hijacked_ || status_ != 0) return;
    if (status < 100 || status > 999) status = 500;
    if (status < 200 && status != 101) {
      // Informational answers go out at once and leave the final status still to come.
      if (version_ >= 11 && !broken_) {
        std::string out = statusLine(status);
        for (const auto& [k, v] : header_.all()) appendField(out, k, v);
        out.append("\r\n");
        if (!writeAll(t_, out)) broken_ = true;
      }
      return;
    }
    status_ = status;
    // The header map is captured here: later changes by the handler have no effect.
    final_ = header_;
    std::string cl = final_.get("Content-Length");
    if (!cl.empty()) {
      declared_ = parseLength(cl);
      if (declared_ < 0) final_.del("Content-Length");
    }
  }

  vorn::Error write(std::string_view data) override {
    if (hijacked_) return vorn::Error::New("http: connection has been hijacked");
    if (status_ == 0) writeHeader(200);
    if (!bodyAllowed(status_)) {
      return vorn::Error::New("http: request method or response status code does not allow body");
    }
    if (declared_ >= 0 && bodyBytes_ + static_cast<int64_t>(data.size()) > declared_) {
      return vorn::Error::New("http: wrote more than the declared Content-Length");
    }
    if (broken_) return vorn::Error::New("http: connection is broken");
    bodyBytes_ += static_cast<int64_t>(data.size());
    if (isHead_) {
      // Nothing is sent; the first bytes are kept only to sniff a content type.
      if (buf_.size() < kSniffLen) buf_.append(data.substr(0, kSniffLen - buf_.size()));
      return {};
    }
    if (!headSent_) {
      size_t limit = declared_ >= 0 ? kDeclaredBuffer : kUndeclaredBuffer;
      if (buf_.size() + data.size() <= limit) {
        buf_.append(data);
        return {};
      }
      if (!sendHead(false)) return vorn::Error::New("http: write failed");
    }
    if (!sendBody(data)) return vorn::Error::New("http: write failed");
    return {};
  }

  std::shared_ptr<Conn> hijack() override {
    // Once a response has begun, the raw stream would carry half of it: refuse.
    if (hijacked_ || headSent_ || status_ != 0 || bodyBytes_ > 0) return nullptr;
    auto data = pending_.data();
    std::string buffered(static_cast<const char*>(data.data()), data.size());
    std::shared_ptr<Conn> conn = t_.takeOver(std::move(buffered));
    if (!conn) return nullptr;
    pending_.consume(pending_.size());
    hijacked_ = true;
    return conn;
  }

  // Completes the response after the handler returned.
  void finish() {
    if (hijacked_) return;
    if (status_ == 0) writeHeader(200);
    if (!headSent_) {
      sendHead(true);
    } else if (framing_ == framing::chunked && !broken_) {
      if (!writeAll(t_, "0\r\n\r\n")) broken_ = true;
    }
    // A body shorter than its declared length leaves the peer waiting for bytes that will
    // never come; closing is the only way to tell it.
    if (declared_ >= 0 && !isHead_ && bodyAllowed(status_) && bodyBytes_ < declared_) {
      closeAfter_ = true;
    }
  }

  bool started() const { return headSent_ || status_ != 0 || bodyBytes_ > 0; }
  bool hijacked() const { return hijacked_; }
  bool reusable() const { return !hijacked_ && !broken_ && !closeAfter_; }

 private:
  enum class framing { none, length, chunked, untilClose };

  // Sends the status line and headers, and with them whatever body is buffered. `complete`:
  // the handler is done, so the buffered body is the whole body.
  bool sendHead(bool complete) {
    headSent_ = true;
    Headers& h = final_;
    h.del("Transfer-Encoding");  // framing is the server's business
    bool bodyOK = bodyAllowed(status_);
    if (bodyOK && !h.has("Content-Type") && !buf_.empty()) {
      h.set("Content-Type", DetectContentType(buf_));
    }
    if (!bodyOK) {
      h.del("Content-Length");
      framing_ = framing::none;
    } else if (declared_ >= 0) {
      framing_ = framing::length;
    } else if (complete) {
      // A HEAD answer that wrote nothing may be a handler skipping the body on purpose:
      // claiming zero bytes would then be wrong, so no length is sent.
      if (!isHead_ || bodyBytes_ > 0) h.set("Content-Length", std::to_string(bodyBytes_));
      framing_ = framing::length;
    } else if (version_ >= 11) {
      h.set("Transfer-Encoding", "chunked");
      framing_ = framing::chunked;
    } else {
      framing_ = framing::untilClose;
      closeAfter_ = true;
    }
    if (!h.has("Date")) h.set("Date", FormatHTTPDate(static_cast<int64_t>(std::time(nullptr))));
    if (lower(h.get("Connection")).find("close") != std::string::npos) closeAfter_ = true;
    if (!keepAlive_) closeAfter_ = true;
    if (closeAfter_) {
      h.set("Connection", "close");
    } else if (version_ < 11) {
      h.set("Connection", "keep-alive");
    }

    std::string out = statusLine(status_);
    for (const auto& [k, v] : h.all()) appendField(out, k, v);
    out.append("\r\n");
    if (isHead_ || !bodyOK || buf_.empty()) {
      buf_.clear();
      if (writeAll(t_, out)) return true;
      broken_ = true;
      return false;
    }
    std::string body = std::move(buf_);
    buf_.clear();
    if (framing_ != framing::chunked && body.size() <= kDeclaredBuffer) {
      // One write for the common small response: header and body in one segment.
      out.append(body);
      if (writeAll(t_, out)) return true;
      broken_ = true;
      return false;
    }
    if (!writeAll(t_, out)) {
      broken_ = true;
      return false;
    }
    return sendBody(body);
  }

  bool sendBody(std::string_view data) {
    if (data.empty() || broken_) return !broken_;
    bool ok;
    if (framing_ == framing::chunked) {
      char size[32];
      std::snprintf(size, sizeof size, "%zx\r\n", data.size());
      ok = writeAll(t_, size) && writeAll(t_, data) && writeAll(t_, "\r\n");
    } else {
      ok = writeAll(t_, data);
    }
    if (!ok) broken_ = true;
    return ok;
  }

  transport& t_;
  int version_;
  bool keepAlive_;
  bool isHead_;
  beast::flat_buffer& pending_;
  Headers header_;
  Headers final_;
  int status_ = 0;
  int64_t declared_ = -1;
  int64_t bodyBytes_ = 0;
  std::string buf_;
  framing framing_ = framing::none;
  bool headSent_ = false;
  bool hijacked_ = false;
  bool broken_ = false;
  bool closeAfter_ = false;
};

bool equalsNoCase(std::string_view a, std::string_view b) { return lower(a) == lower(b); }

}  // namespace

static void serveRequests(transport& t, const Router& router, const ServerOptions& options) {
  // Bounded, so that an unending trailer block or request line cannot grow it without limit:
  // Beast reports buffer_overflow, answered like an over-long header.
  beast::flat_buffer buffer(options.maxHeaderBytes + (64u << 10));
  for (;;) {
    requestParser parser({options.maxHeaderBytes, options.maxFieldBytes, options.maxBodyBytes});
    requestStream stream(t, options, buffer.size() > 0);

    error_code ec;
    bhttp::read_header(stream, buffer, parser, ec);
    if (ec) {
      rejection r = parser.rejectionFor(
          ec, std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()));
      if (r.status != 0) protocolError(t, r.status, r.detail);
      return;
    }
    int version = parser.version;
    if (version / 10 != 1) {
      protocolError(t, 505, "unsupported protocol version");
      return;
    }
    if (parser.headers.has("Expect")) {
      if (!equalsNoCase(parser.headers.get("Expect"), "100-continue")) {
        protocolError(t, 417);
        return;
      }
      // The client waits for this before it sends the body; the limits were checked already.
      if (version >= 11 && !parser.is_done() && !writeAll(t, "HTTP/1.1 100 Continue\r\n\r\n")) {
        return;
      }
    }
    if (!parser.is_done()) {
      bhttp::read(stream, buffer, parser, ec);
      if (ec) {
        rejection r = parser.rejectionFor(
          ec, std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()));
        if (r.status != 0) protocolError(t, r.status, r.detail);
        return;
      }
    }
    bool keepAlive = parser.keep_alive();

    Request req;
    req.method = std::move(parser.method);
    req.target = std::move(parser.target);
    req.headers = std::move(parser.headers);
    req.body = std::move(parser.body);
    req.remoteAddr = t.remoteAddr();

    auto target = splitTarget(req.target);
    if (target.failed()) {
      protocolError(t, 400, target.error().message());
      return;
    }
    req.rawPath = target->rawPath;
    req.rawQuery = target->rawQuery;
    req.host = target->authority.empty() ? req.headers.get("Host") : target->authority;
    auto decoded = unescapePath(req.rawPath);
    if (decoded.failed()) {
      protocolError(t, 400, decoded.error().message());
      return;
    }
    req.path = std::move(*decoded);
    if (req.path.find('\0') != std::string::npos) {
      // No resource is named with a NUL, and every C file-system call would cut the path short
      // at it: "/app.css%00.html" must not reach a handler that maps paths to files.
      protocolError(t, 400, "invalid URL escape \"%00\"");
      return;
    }

    connWriter w(t, req, version, keepAlive, buffer);
    if (req.path == "*") {
      // "OPTIONS *" asks about the server as a whole; there is nothing to say but yes.
      if (req.method != "OPTIONS") {
        protocolError(t, 400, "invalid request target");
        return;
      }
      w.header().set("Content-Length", "0");
    } else {
      try {
        router.serve(w, req);
      } catch (const std::exception& e) {
        // One failing handler must not take the connection's thread, or the process, down.
        log::Printf("http: panic serving %s: %s", req.remoteAddr.c_str(), e.what());
        if (w.hijacked()) return;
        if (w.started()) return;  // half a response is out; closing is the only honest end
        ErrorReply(w, "internal server error", 500);
        w.finish();
        return;
      } catch (...) {
        log::Printf("http: panic serving %s", req.remoteAddr.c_str());
        if (w.hijacked() || w.started()) return;
        ErrorReply(w, "internal server error", 500);
        w.finish();
        return;
      }
    }
    if (w.hijacked()) return;
    w.finish();
    if (!w.reusable()) return;
    // A big request body grew the buffer; an idle connection should not keep it.
    if (buffer.capacity() > (64u << 10) && buffer.size() < (64u << 10)) buffer.shrink_to_fit();
  }
}

}  // namespace vorn::http

namespace vorn::http {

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
