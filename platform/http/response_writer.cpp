#include "platform/http/response_writer.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/http/file_server.hpp"
#include "platform/http/http_date.hpp"
#include "platform/http/status.hpp"
#include "platform/http/token.hpp"
#include "platform/text/ascii.hpp"
#include "platform/text/decimal.hpp"

namespace vorn::http {

namespace {

// Responses without a declared length are buffered up to this size so that they still go out
// with a Content-Length; beyond it they are sent chunked. Output waiting for the connection
// is pushed out once it passes kFlushAt.
constexpr size_t kUndeclaredBuffer = 1 << 20;
constexpr size_t kFlushAt = 256 << 10;
constexpr size_t kSniffLen = 512;
// A piece of a file at least this large is sent from the file as the peer takes it; smaller
// ones are read into the buffer, which costs less than another descriptor and system call.
constexpr int64_t kFromFileAt = 64 << 10;

bool bodyAllowed(int status) { return !(status >= 100 && status < 200) && status != 204 && status != 304; }

// Header values come from handlers and may hold request data; a line break in one would let
// that data write headers of its own, so CR, LF and NUL become spaces. Eight bytes at a time:
// a word with no byte below 14 (all three are) is passed over whole.
void mendLineBreaks(char* p, size_t n) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighs = 0x8080808080808080ULL;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    if (((w - kOnes * 14) & ~w & kHighs) == 0) continue;
    for (size_t k = i; k < i + 8; ++k) {
      if (p[k] == '\r' || p[k] == '\n' || p[k] == '\0') p[k] = ' ';
    }
  }
  for (; i < n; ++i) {
    if (p[i] == '\r' || p[i] == '\n' || p[i] == '\0') p[i] = ' ';
  }
}

void appendField(std::string& out, std::string_view name, std::string_view value) {
  if (!IsToken(name)) return;
  // One append of the whole line, then mended in place: values almost never hold such a
  // byte, and a byte at a time was a large part of writing a response head.
  size_t at = out.size();
  out.resize(at + name.size() + 2 + value.size() + 2);
  char* p = out.data() + at;
  std::memcpy(p, name.data(), name.size());
  p += name.size();
  *p++ = ':';
  *p++ = ' ';
  if (!value.empty()) std::memcpy(p, value.data(), value.size());
  mendLineBreaks(p, value.size());
  p += value.size();
  *p++ = '\r';
  *p = '\n';
}

void appendStatusLine(std::string& out, int status) {
  char code[3] = {static_cast<char>('0' + status / 100 % 10), static_cast<char>('0' + status / 10 % 10),
                  static_cast<char>('0' + status % 10)};
  out.append("HTTP/1.1 ");
  out.append(code, 3);
  out.push_back(' ');
  out.append(StatusText(status));
  out.append("\r\n");
}

// Date is the same for every response within a second: format it once per second per thread.
const std::string& currentDate() {
  thread_local int64_t second = -1;
  thread_local std::string text;
  int64_t now = static_cast<int64_t>(std::time(nullptr));
  if (now != second) {
    second = now;
    text = FormatHTTPDate(now);
  }
  return text;
}

}  // namespace

std::string protocolErrorBytes(int code, std::string_view detail) {
  std::string body = std::to_string(code) + " " + std::string(StatusText(code));
  if (!detail.empty()) body += ": " + std::string(detail);
  return "HTTP/1.1 " + std::to_string(code) + " " + std::string(StatusText(code)) +
         "\r\nContent-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
         "Content-Length: " +
         std::to_string(body.size()) + "\r\n\r\n" + body;
}

openFile::~openFile() { ::close(fd); }

responseWriter::responseWriter(writerIO io, std::string& out, bool isHead, int version,
                               bool keepAlive)
    : io_(std::move(io)),
      out_(out),
      version_(version),
      keepAlive_(keepAlive),
      isHead_(isHead),
      flushAt_(kFlushAt) {}

bool responseWriter::append(std::string_view data) {
  if (broken_) return false;
  if (io_.later && !io_.later->empty()) {
    // The body goes on after a piece of a file: in order, behind it.
    if (io_.later->back().file) io_.later->emplace_back();
    io_.later->back().bytes.append(data);
    return true;
  }
  out_.append(data);
  if (out_.size() >= flushAt_) offer();
  return !broken_;
}

// Gives the socket what it takes of `out_` now; the rest waits for the connection to send it.
// The next offer waits for another kFlushAt, so a peer that reads slowly is not offered the
// same bytes for every write.
void responseWriter::offer() {
  if (!io_.sendNow) return;
  ssize_t n = io_.sendNow(out_);
  if (n < 0) {
    broken_ = true;
    out_.clear();
    return;
  }
  out_.erase(0, static_cast<size_t>(n));
  flushAt_ = out_.size() + kFlushAt;
}

void responseWriter::retake() {
  header_ = final_;
  headerTaken_ = false;
  // The server's Date is written from the per-second text, not kept in the map.
  if (headSent_ && header_.has("Date") && header_.view("Date").empty()) header_.set("Date", currentDate());
}

void responseWriter::writeHeader(int status) {
  if (hijacked_ || status_ != 0) return;
  if (status < 100 || status > 999) status = 500;
  if (status < 200 && status != 101) {
    // Informational answers go out at once and leave the final status still to come.
    if (version_ >= 11 && !broken_) {
      appendStatusLine(out_, status);
      for (const auto& [k, v] : header_.all()) appendField(out_, k, v);
      out_.append("\r\n");
      offer();
    }
    return;
  }
  status_ = status;
  // The header map is captured here: later changes by the handler have no effect. It is
  // moved, not copied; header() gives the handler a copy back should it look again.
  final_ = std::move(header_);
  header_ = Headers();
  headerTaken_ = true;
  std::string_view cl = final_.view("Content-Length");
  if (!cl.empty()) {
    declared_ = text::ParseCount(cl);
    if (declared_ < 0) final_.del("Content-Length");
  }
}

vorn::Error responseWriter::write(std::string_view data) {
  VORN_TRY(bodyRefused());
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
    // Until the head is out the body waits here: its first bytes may still decide the
    // content type, and a complete short body gets a Content-Length.
    size_t limit = declared_ >= 0 ? kSniffLen : kUndeclaredBuffer;
    if (buf_.size() + data.size() <= limit) {
      buf_.append(data);
      return {};
    }
    if (!sendHead(false)) return vorn::Error::New("http: write failed");
  }
  if (!sendBody(data)) return vorn::Error::New("http: write failed");
  return {};
}

vorn::Error responseWriter::bodyRefused() {
  if (hijacked_) return vorn::Error::New("http: connection has been hijacked");
  if (status_ == 0) writeHeader(200);
  if (!bodyAllowed(status_)) {
    return vorn::Error::New("http: request method or response status code does not allow body");
  }
  return {};
}

vorn::Error responseWriter::writeFile(int fd, int64_t offset, int64_t length) {
  // Only a body of declared length goes out from the file: its head is complete before the
  // first byte, and nothing of the body has to be seen to frame it.
  if (!io_.later || isHead_ || length < kFromFileAt) {
    return ResponseWriter::writeFile(fd, offset, length);
  }
  VORN_TRY(bodyRefused());
  if (declared_ < 0) return ResponseWriter::writeFile(fd, offset, length);
  if (bodyBytes_ + length > declared_) {
    return vorn::Error::New("http: wrote more than the declared Content-Length");
  }
  if (broken_) return vorn::Error::New("http: connection is broken");
  if (!headSent_ && !final_.has("Content-Type") && buf_.size() < kSniffLen) {
    // The type is sniffed from the body's first bytes: read those now, as write would.
    int64_t n = std::min<int64_t>(length, static_cast<int64_t>(kSniffLen - buf_.size()));
    VORN_TRY(ResponseWriter::writeFile(fd, offset, n));
    offset += n;
    length -= n;
  }
  if (!headSent_ && !sendHead(false)) return vorn::Error::New("http: write failed");
  int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (own < 0) return ResponseWriter::writeFile(fd, offset, length);  // out of descriptors
  io_.later->push_back(bodyPiece{{}, std::make_shared<const openFile>(own), offset, length});
  bodyBytes_ += length;
  return {};
}

std::shared_ptr<Conn> responseWriter::hijack() {
  // Once a response has begun, the raw stream would carry half of it: refuse.
  if (hijacked_ || headSent_ || status_ != 0 || bodyBytes_ > 0 || !io_.takeOver) return nullptr;
  std::shared_ptr<Conn> conn = io_.takeOver();
  if (!conn) return nullptr;
  hijacked_ = true;
  return conn;
}

void responseWriter::finish() {
  if (hijacked_) return;
  if (status_ == 0) writeHeader(200);
  if (!headSent_) {
    sendHead(true);
  } else if (framing_ == framing::chunked) {
    append("0\r\n\r\n");
  }
  // A body shorter than its declared length leaves the peer waiting for bytes that will
  // never come; closing is the only way to tell it.
  if (declared_ >= 0 && !isHead_ && bodyAllowed(status_) && bodyBytes_ < declared_) {
    closeAfter_ = true;
  }
}

// Puts the status line and headers into the output, and with them whatever body is
// buffered. `complete`: the handler is done, so the buffered body is the whole body.
bool responseWriter::sendHead(bool complete) {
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
  // The server's own Date takes its place in the order now, and its text is written from the
  // per-second copy when the head is: no copy of it per response.
  const bool ownDate = !h.has("Date");
  if (ownDate) h.set("Date", std::string());
  if (std::string_view conn = h.view("Connection"); !conn.empty() &&
                                                    text::ToLowerASCII(conn).find("close") != std::string::npos) {
    closeAfter_ = true;
  }
  if (!keepAlive_ || (io_.closing && io_.closing())) closeAfter_ = true;
  if (closeAfter_) {
    h.set("Connection", "close");
  } else if (version_ < 11) {
    h.set("Connection", "keep-alive");
  }

  // Written straight into the output, which the connection sends as it is.
  if (broken_) return false;
  appendStatusLine(out_, status_);
  for (const auto& [k, v] : h.all()) {
    if (ownDate && k == "Date") {
      appendField(out_, k, currentDate());
      continue;
    }
    appendField(out_, k, v);
  }
  out_.append("\r\n");
  if (isHead_ || !bodyOK || buf_.empty()) {
    buf_.clear();
    return append({});
  }
  if (framing_ != framing::chunked) {
    out_.append(buf_);
    buf_.clear();
    return append({});
  }
  std::string body = std::move(buf_);
  buf_.clear();
  return append({}) && sendBody(body);
}

bool responseWriter::sendBody(std::string_view data) {
  if (data.empty() || broken_) return !broken_;
  if (framing_ != framing::chunked) return append(data);
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return append(size) && append(data) && append("\r\n");
}

}  // namespace vorn::http
