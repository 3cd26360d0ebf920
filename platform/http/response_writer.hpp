// The ResponseWriter the server hands to handlers: it frames the response (status line,
// Date, Content-Length or chunked, sniffed Content-Type) into the connection's output bytes.
//
// Output collects in `out`, which the connection sends once the handler has returned. The
// server's I/O threads never wait for a peer: a response that outgrows the buffer is offered
// to the socket as it grows (`sendNow`, which takes what the socket takes now), and what the
// peer has not taken waits in memory, or, for a piece of a file, in the file (`later`).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/http/handler.hpp"

namespace vorn::http {

// A descriptor of a file a response still sends from; closed with the last piece that needs it.
struct openFile {
  explicit openFile(int f) : fd(f) {}
  ~openFile();
  openFile(const openFile&) = delete;
  openFile& operator=(const openFile&) = delete;
  int fd;
};

// Part of a response body that follows `out`: bytes, or `length` bytes of `file` from `offset`.
struct bodyPiece {
  std::string bytes;
  std::shared_ptr<const openFile> file;
  int64_t offset = 0;
  int64_t length = 0;
};

struct writerIO {
  // Sends what the connection takes of `bytes` now, without waiting for the peer (a blocking
  // transport may wait): the count sent, or -1 when the connection is broken. Empty: nothing
  // goes out before the handler returns.
  std::function<ssize_t(std::string_view bytes)> sendNow;
  // Takes the connection over (see ResponseWriter::hijack); nullptr when it cannot.
  std::function<std::shared_ptr<Conn>()> takeOver;
  // Whether the connection ends after this response because the server is stopping (asked
  // when the head goes out, so a stop during the handler still says so). Empty: never.
  std::function<bool()> closing;
  // Where the body goes on after `out` once a large piece of a file is in it: the connection
  // sends these after `out`, reading the file as the peer takes it. nullptr: files are read
  // into `out`.
  std::deque<bodyPiece>* later = nullptr;
};

class responseWriter final : public ResponseWriter {
 public:
  responseWriter(writerIO io, std::string& out, bool isHead, int version, bool keepAlive);

  Headers& header() override {
    if (headerTaken_) retake();
    return header_;
  }
  void writeHeader(int status) override;
  vorn::Error write(std::string_view data) override;
  vorn::Error writeFile(int fd, int64_t offset, int64_t length) override;
  std::shared_ptr<Conn> hijack() override;

  // Completes the response after the handler returned: what is left goes into `out`.
  void finish();
  // Leaves a response unfinished (its handler failed half-way): what is out stays out, and
  // the connection must close, so the peer cannot take the half for the whole.
  void abandon() { closeAfter_ = true; }

  bool started() const { return headSent_ || status_ != 0 || bodyBytes_ > 0; }
  bool hijacked() const { return hijacked_; }
  // The connection can carry another request after this response.
  bool reusable() const { return !hijacked_ && !broken_ && !closeAfter_; }

 private:
  enum class framing { none,
                       length,
                       chunked,
                       untilClose };

  bool sendHead(bool complete);
  // header() after writeHeader: the handler gets a copy of the captured map, as it went out.
  void retake();
  bool sendBody(std::string_view data);
  bool append(std::string_view data);
  void offer();
  vorn::Error bodyRefused();

  writerIO io_;
  std::string& out_;
  int version_;
  bool keepAlive_;
  bool isHead_;
  Headers header_;
  Headers final_;
  bool headerTaken_ = false;  // header_ was moved into final_
  int status_ = 0;
  int64_t declared_ = -1;
  int64_t bodyBytes_ = 0;
  std::string buf_;
  size_t flushAt_;  // `out_` is offered to the socket once it holds this much
  framing framing_ = framing::none;
  bool headSent_ = false;
  bool hijacked_ = false;
  bool broken_ = false;
  bool closeAfter_ = false;
};

// The bytes of an answer the server gives on its own, when a request cannot reach a handler
// (400, 413, 431, ...): a short plain-text body and "Connection: close", since what follows
// a bad request cannot be trusted to start at a message boundary.
std::string protocolErrorBytes(int code, std::string_view detail = {});

}  // namespace vorn::http
