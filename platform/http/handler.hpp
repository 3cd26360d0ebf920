// What a request handler sees: the request, a response writer, and the handler shape.
//
// Handlers run synchronously on one of the server's I/O threads (one per core); different
// connections are served at the same time, so a handler must be safe to run concurrently with
// itself. A handler that waits (on a lock, a peer, a child process) holds up the other
// connections of its thread for that long: keep such waits short, or hand the work to a
// thread of your own and take the connection over.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::http {

// Header fields in arrival order; names compare case-insensitively (RFC 9110).
class Headers {
 public:
  // First value of `name`, or "" when absent.
  std::string get(std::string_view name) const;
  // The same without a copy: valid until the headers change.
  std::string_view view(std::string_view name) const;
  bool has(std::string_view name) const;
  // Every value of `name`, in order.
  std::vector<std::string> values(std::string_view name) const;
  // Replaces every value of `name` with this one.
  void set(std::string_view name, std::string value);
  // Adds one more value of `name`.
  void add(std::string_view name, std::string value);
  void del(std::string_view name);
  const std::vector<std::pair<std::string, std::string>>& all() const { return fields_; }

 private:
  void reserveRoom();
  std::vector<std::pair<std::string, std::string>> fields_;
};

struct Request {
  std::string method;    // "GET", "POST", ... as received
  std::string target;    // the request target as received, e.g. "/a%20b?x=1"
  std::string path;      // the URL path, percent-decoded: "/a b"
  std::string rawPath;   // the URL path as received: "/a%20b"
  std::string rawQuery;  // after "?", as received, without the "?"
  Headers headers;
  std::string body;        // the whole request body (bounded by the server's body limit)
  std::string remoteAddr;  // "127.0.0.1:53412"
  std::string host;        // the Host header
};

// A raw connection that a handler took over from the server (see ResponseWriter::hijack).
// After the takeover the server forgets the connection: no more responses are written to it,
// and it is closed when the last reference to this object goes.
class Conn {
 public:
  virtual ~Conn() = default;
  // Reads at most `n` bytes; the bytes the server had already read past the request come
  // first. Returns 0 at the end of the stream, an error once close() was called. Blocks
  // until data, the end, or an error. One reader at a time.
  virtual Result<size_t> read(char* buf, size_t n) = 0;
  // Writes all of `data` or fails; gives up with an error after `timeout` (the whole write,
  // not each piece). Callers that write from several threads serialise the calls.
  virtual vorn::Error write(std::string_view data, std::chrono::milliseconds timeout) = 0;
  // Closes the connection; a blocked read returns. Safe to call more than once, from any thread.
  virtual void close() = 0;

  // The same without a thread waiting, for connections that live long (a live-reload
  // socket): `done` runs later, on one of the server's I/O threads; it must not block. At most
  // one read and one write may be outstanding at a time, and `buf` must stay valid until
  // `done` runs. These defaults, for connections that are not sockets, run the blocking form
  // and call `done` before returning.
  virtual void readAsync(char* buf, size_t n, std::function<void(Result<size_t>)> done) {
    done(read(buf, n));
  }
  virtual void writeAsync(std::string data, std::chrono::milliseconds timeout,
                          std::function<void(vorn::Error)> done) {
    done(write(data, timeout));
  }
};

class ResponseWriter {
 public:
  virtual ~ResponseWriter() = default;
  // Response header fields. They are captured by writeHeader (or the first write): changes
  // after that have no effect.
  virtual Headers& header() = 0;
  // Sets the status and captures the headers. Later calls are ignored; a 1xx status other
  // than 101 is sent at once and leaves the final status to come. Without a call, the first
  // write (or the end of the handler) answers 200. The server adds Date, Content-Length (or
  // chunked framing for a long body of unknown length), and Content-Type sniffed from the
  // body when the handler set none.
  virtual void writeHeader(int status) = 0;
  // Appends to the response body. Fails for a status without a body (1xx, 204, 304), past a
  // declared Content-Length, after a takeover, or when the client has gone. For HEAD the
  // bytes are counted (for Content-Length) and dropped.
  virtual vorn::Error write(std::string_view data) = 0;
  // Appends `length` bytes of the open regular file `fd` from `offset` to the body, as write
  // would with those bytes. The server's own connections send a large piece from the file as
  // the peer takes it rather than reading it all now (a client that never reads then costs
  // neither a thread nor the file's size in memory); `fd` may be closed as soon as this
  // returns. A file shorter than that fails the response, and the connection closes, as for
  // any body short of its length. This default reads the bytes and writes them.
  virtual vorn::Error writeFile(int fd, int64_t offset, int64_t length);
  // Takes the raw connection over. Returns nullptr once the response has begun (writeHeader
  // or write was called) or when this writer cannot give it up; the caller then answers
  // "hijacking unsupported" with status 500.
  virtual std::shared_ptr<Conn> hijack() = 0;
};

using Handler = std::function<void(ResponseWriter&, const Request&)>;

}  // namespace vorn::http
