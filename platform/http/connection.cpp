#include "platform/http/connection.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>

#include <boost/asio/buffer.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/http/error.hpp>

#include "platform/http/exchange.hpp"
#include "platform/http/memory_return.hpp"
#include "platform/http/response_writer.hpp"
#include "platform/http/socket_conn.hpp"
#include "platform/log/log.hpp"

namespace vorn::http {

namespace {

namespace bhttp = boost::beast::http;
using boost::system::error_code;

constexpr size_t kReadChunk = 64 << 10;
constexpr size_t kFirstRead = 2048;  // a request's first read; most requests fit
constexpr auto kLinger = std::chrono::milliseconds(500);
constexpr size_t kLingerBytes = 1 << 20;
// At most this much of a file per system call, so that a fast reader of a large file cannot
// keep its loop's other connections waiting for long.
constexpr size_t kFilePiece = 1 << 20;

// Every connection of a loop reads into this buffer first, so an idle connection holds no
// read buffer of its own; only bytes the parser has not taken yet are kept per connection.
char* scratch() {
  thread_local char buf[kReadChunk];
  return buf;
}

// One response buffer per loop that no connection holds: a connection takes it for a
// response and gives it back once idle, so serving a response allocates nothing and an idle
// connection still holds no buffer. A larger one than this is given back to the allocator.
constexpr size_t kSpareMax = 256 << 10;

std::string& spareBuffer() {
  thread_local std::string spare;
  return spare;
}

void takeSpare(std::string& out) {
  if (out.empty() && out.capacity() < spareBuffer().capacity()) out.swap(spareBuffer());
}

void giveBack(std::string& out) {
  if (out.capacity() <= 4096) return;
  std::string& spare = spareBuffer();
  if (out.capacity() <= kSpareMax && out.capacity() > spare.capacity()) {
    out.clear();
    out.swap(spare);
  }
  std::string().swap(out);
}

// Frees a request once answered; after a large body, the memory goes back (memory_return.hpp).
void releaseRequest(Request& req) {
  bool large = req.body.size() >= kLargeBlock;
  req = Request();
  if (large) returnFreedMemory();
}

// Waits on this loop until its thread is due to collect, then collects (or waits again, if a
// later body moved the time on). One timer per loop, so a burst costs one collection.
void armCollect(ioLoop& loop) {
  auto due = collectDue();
  if (!due || loop.collectArmed) return;
  if (!loop.collect) loop.collect = std::make_unique<boost::asio::steady_timer>(loop.ioc);
  loop.collectArmed = true;
  loop.collect->expires_at(*due);
  loop.collect->async_wait([l = &loop](const error_code& ec) {
    if (ec) return;  // the loop is going away
    l->collectArmed = false;
    auto later = collectDue();
    if (later && *later <= std::chrono::steady_clock::now()) collectFreedMemory();
    armCollect(*l);  // for a body freed since
  });
}

// Blocks a pool thread freed for this loop's thread (the body was read here) wait in its heap
// until it collects: it does so now, before the answer goes out, and once more when the
// decommit delay of what it freed itself has passed, for an idle I/O thread never passes
// through the allocator again. Nothing to do with glibc's malloc, which the pool thread has
// trimmed.
void collectOnLoop(ioLoop& loop) {
  if (!allocatorCollects()) return;
  returnFreedMemory();
  armCollect(loop);
}

}  // namespace

connection::connection(std::shared_ptr<Server::Impl> srv, std::shared_ptr<ioLoop> loop,
                       boost::asio::ip::tcp::socket sock)
    : srv_(std::move(srv)),
      loop_(std::move(loop)),
      sock_(std::move(sock)),
      fd_(sock_.native_handle()) {}

connection::~connection() {
  setWaiting(false);
  if (loop_->live.erase(this)) --srv_->serving;
  if (!hijacked_) srv_->connectionClosed();
}

void connection::start() {
  error_code ec;
  sock_.non_blocking(true, ec);
  int one = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  remote_ = peerAddress(fd_);
  loop_->live.insert(this);  // counted in srv_->serving since its accept
  waitReadable(true);
}

void connection::close() {
  if (closed_) return;
  closed_ = true;
  setWaiting(false);
  if (offloaded_) {
    // A pool thread may be writing to the descriptor: end the connection, but keep the number
    // ours until that thread is done (the socket closes with this object).
    ::shutdown(fd_, SHUT_RDWR);
    loop_->live.erase(this);
    return;
  }
  later_.clear();  // the files it was sending from
  error_code ec;
  sock_.close(ec);
  if (loop_->live.erase(this)) --srv_->serving;
}

void connection::drainIfIdle() {
  if (closed_ || !waiting_) return;
  if (!served_ && clock::now() - waitingSince_ < Stopper::kFirstRequestGrace) return;
  // Bytes already here are a request the client has sent: it is answered, then the
  // connection closes.
  char b;
  if (::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return;
  close();
}

void connection::handOverIfIdle() {
  if (closed_ || !waiting_) return;
  // The read's handler goes on: aborted, it sets the connection aside; if it had read a
  // request after all, that request is answered first.
  error_code ec;
  sock_.cancel(ec);
}

void connection::setAside() {
  closed_ = true;
  setWaiting(false);
  error_code ec;
  int fd = sock_.release(ec);
  if (ec) fd = -1;
  // Accepted without it; only the handover decides which program gets the descriptor next.
  if (fd >= 0) ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  // Kept before it stops counting as served, so the drain cannot end between the two and
  // leave it behind.
  if (fd >= 0 && !srv_->keep(fd)) ::close(fd);
  if (loop_->live.erase(this)) --srv_->serving;
}

bool connection::shedIfIdle() {
  if (closed_ || !waiting_) return false;
  // Bytes already here are a request on its way: serve it rather than lose it.
  char b;
  if (::recv(fd_, &b, 1, MSG_PEEK | MSG_DONTWAIT) > 0) return false;
  close();
  return true;
}

bool connection::shedOldestIdle(ioLoop& loop) {
  // Oldest first; one that turns out to have a request pending goes to the back. A bounded
  // look: if the first few all have requests on their way, closing waits for the next try.
  size_t looked = 0;
  for (connection* c = loop.idleFirst; c != nullptr && looked < 64; ++looked) {
    connection* next = c->idleNext_;
    if (c->shedIfIdle()) return true;
    c->setWaiting(true);  // to the back
    c = next;
  }
  return false;
}

void connection::setWaiting(bool idle) {
  if (waiting_) {
    (idlePrev_ ? idlePrev_->idleNext_ : loop_->idleFirst) = idleNext_;
    (idleNext_ ? idleNext_->idlePrev_ : loop_->idleLast) = idlePrev_;
    idlePrev_ = idleNext_ = nullptr;
  }
  waiting_ = idle;
  if (idle) {
    idlePrev_ = loop_->idleLast;
    (idlePrev_ ? idlePrev_->idleNext_ : loop_->idleFirst) = this;
    loop_->idleLast = this;
  }
}

void connection::expireIfDue(clock::time_point now) {
  // Idle too long, a request too slow, or a peer that stopped reading.
  if (now >= deadline_) close();
}

void connection::waitReadable(bool idle) {
  // Waiting for a request, nothing of it read: whatever comes next is the next server's.
  if (idle && srv_->handingOver.load()) return setAside();
  setWaiting(idle);
  if (idle) {
    waitingSince_ = clock::now();
    setDeadline(clock::now() + std::chrono::seconds(srv_->options.idleTimeoutSeconds));
    // Nothing is pending: an idle connection keeps no buffer.
    if (in_.capacity() > 4096) std::string().swap(in_);
    giveBack(out_);
  }
  // A read of its own rather than a wait for readiness: asio tries it at once and otherwise
  // parks it with the descriptor as registered, where a wait would re-register it each time.
  if (!rbuf_) rbuf_ = std::make_unique<char[]>(kFirstRead);
  sock_.async_read_some(boost::asio::buffer(rbuf_.get(), kFirstRead),
                        [self = shared_from_this()](const error_code& ec, size_t n) {
                          if (self->closed_) return;
                          self->setWaiting(false);
                          if (ec == boost::asio::error::operation_aborted && self->srv_->handingOver.load()) {
                            return self->setAside();  // handOverIfIdle
                          }
                          if (ec) return self->close();  // the peer left, or a failure
                          self->in_.append(self->rbuf_.get(), n);
                          self->onReadable(n == kFirstRead);
                        });
}

void connection::onReadable(bool mayHaveMore) {
  try {
    for (;;) {
      if (!in_.empty()) {
        step s = parse();
        if (s != step::more) return;
      }
      if (!mayHaveMore) return waitReadable(!parser_ && in_.empty());
      ssize_t r = ::recv(fd_, scratch(), kReadChunk, 0);
      if (r > 0) {
        in_.append(scratch(), static_cast<size_t>(r));
        mayHaveMore = static_cast<size_t>(r) == kReadChunk;
        continue;
      }
      if (r == 0) return close();  // the peer left (mid-request or not: nothing to answer)
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        return waitReadable(!parser_ && in_.empty());
      }
      return close();
    }
  } catch (const std::exception& e) {
    // Nothing a client sends may end the process: a failure below (an allocation, a library
    // fault) ends this connection only.
    log::Printf("http: connection from %s ended: %s", remote_.c_str(), e.what());
    close();
  } catch (...) {
    log::Printf("http: connection from %s ended by an unknown failure", remote_.c_str());
    close();
  }
}

// Feeds the bytes in `in_` to the parser, serving each request completed. `more`: every byte
// is taken and the next read may go on.
connection::step connection::parse() {
  const ServerOptions& o = srv_->options;
  size_t used = 0;
  auto keepRest = [&] { in_.erase(0, used); };
  for (;;) {
    if (used == in_.size()) {
      in_.clear();
      return step::more;
    }
    if (!parser_) {
      used += emptyLinesBefore(std::string_view(in_).substr(used));
      if (used == in_.size()) {
        in_.clear();
        return step::more;
      }
      if (in_.size() - used == 1 && in_[used] == '\r') {
        keepRest();  // an empty line, or a request, still to come
        return step::more;
      }
      parser_.emplace(parseLimits{o.maxHeaderBytes, o.maxFieldBytes, o.maxBodyBytes});
      parser_->eager(true);
      headerSeen_ = false;
      requestStart_ = clock::now();
      setDeadline(requestStart_ + std::chrono::seconds(o.headerTimeoutSeconds));
    }
    error_code ec;
    if (!headerSeen_) treatLaterMinorAsHTTP11(in_.data() + used, in_.size() - used);
    used += parser_->put(boost::asio::buffer(in_.data() + used, in_.size() - used), ec);
    if (ec == bhttp::error::need_more) {
      keepRest();
      // An unending request line or trailer block must not grow the buffer without bound.
      if (in_.size() > o.maxHeaderBytes + kReadChunk) {
        reject({431, ""});
        return step::done;
      }
      return step::more;
    }
    if (ec) {
      rejection r = parser_->rejectionFor(ec, std::string_view(in_).substr(used));
      keepRest();
      reject(r);
      return step::done;
    }
    if (!headerSeen_ && parser_->is_header_done()) {
      headerSeen_ = true;
      if (parser_->headers.has("Expect")) {
        if (!expectsContinue(parser_->headers.get("Expect"))) {
          keepRest();
          reject({417, ""});
          return step::done;
        }
        // The client waits for this before it sends the body. The socket's buffer is empty
        // at this point, so the send does not block; if it fails, the client sends the body
        // after its own wait anyway.
        if (parser_->version >= 11 && !parser_->is_done()) {
          static constexpr std::string_view cont = "HTTP/1.1 100 Continue\r\n\r\n";
          (void)!::send(fd_, cont.data(), cont.size(), MSG_NOSIGNAL);
        }
      }
      if (!parser_->is_done()) {
        setDeadline(requestStart_ + std::chrono::seconds(o.readTimeoutSeconds));
      }
    }
    if (!parser_->is_done()) continue;
    keepRest();
    used = 0;
    step s = dispatch();
    if (s != step::more) return s;
  }
}

connection::step connection::dispatch() {
  bool keepAlive = parser_->keep_alive();
  int version = parser_->version;
  Request req;
  rejection r = takeRequest(*parser_, remote_, req);
  parser_.reset();
  if (r.status != 0) {
    reject(r);
    return step::done;
  }
  Router::Route route = req.path == "*" ? Router::Route{} : srv_->router->find(req);
  if (route.blocking) {
    offload(std::move(req), std::move(route), version, keepAlive);
    return step::wait;
  }
  takeSpare(out_);
  out_.clear();
  sent_ = 0;
  writerIO io;
  io.sendNow = [this](std::string_view bytes) { return sendNow(bytes); };
  io.later = &later_;
  io.takeOver = [this] { return takeOver(); };
  // A draining server answers what it has read, and says the connection ends with it.
  io.closing = [this] { return srv_->draining.load(); };
  responseWriter w(std::move(io), out_, req.method == "HEAD", version, keepAlive);
  runHandler(*srv_->router, w, req, route);
  bool large = req.body.size() >= kLargeBlock;
  releaseRequest(req);
  if (large) armCollect(*loop_);
  if (hijacked_) return step::done;
  return writeResponse(!w.reusable());
}

// Runs the handler on the server's pool for waiting handlers; the response comes back to this
// connection's loop to be sent. Meanwhile nothing else touches the connection: no read is
// pending and the sweep leaves it alone.
void connection::offload(Request req, Router::Route route, int version, bool keepAlive) {
  deadline_ = clock::time_point::max();
  offloaded_ = true;
  auto self = shared_from_this();
  srv_->blocking->run([self, req = std::move(req), route = std::move(route), version, keepAlive]() mutable {
    std::string out;
    std::deque<bodyPiece> later;
    writerIO io;
    // Nothing else touches the socket meanwhile: this thread may offer it bytes.
    io.sendNow = [&self](std::string_view bytes) { return self->sendNow(bytes); };
    io.later = &later;
    responseWriter w(std::move(io), out, req.method == "HEAD", version, keepAlive);
    runHandler(*self->srv_->router, w, req, route);
    bool large = req.body.size() >= kLargeBlock;
    releaseRequest(req);  // this pool thread collects later on its own (work_pool.cpp)
    bool reusable = w.reusable();
    boost::asio::post(self->loop_->ioc, [self, out = std::move(out), later = std::move(later),
                                         reusable, large]() mutable {
      if (large) collectOnLoop(*self->loop_);  // the body was read, and is owned, here
      self->offloaded_ = false;
      if (self->closed_) return;
      self->out_ = std::move(out);
      self->sent_ = 0;
      self->later_ = std::move(later);
      if (self->writeResponse(!reusable) == step::more) self->onReadable(false);
    });
  });
}

// Sends `out_` and then `later_`: at once when the socket takes it all (the common case),
// else the rest as the socket drains. A piece of a file is read as it goes out, so a peer
// that stops reading holds no more of the file than the socket buffers do.
connection::step connection::writeResponse(bool thenClose) {
  for (;;) {
    ssize_t n;
    if (sent_ < out_.size()) {
      n = ::send(fd_, out_.data() + sent_, out_.size() - sent_,
                 MSG_NOSIGNAL | (later_.empty() ? 0 : MSG_MORE));
      if (n > 0) {
        sent_ += static_cast<size_t>(n);
        continue;
      }
    } else if (!later_.empty()) {
      bodyPiece& p = later_.front();
      if (!p.file) {
        out_.swap(p.bytes);
        sent_ = 0;
        later_.pop_front();
        continue;
      }
      if (p.length == 0) {
        later_.pop_front();
        continue;
      }
      off_t at = static_cast<off_t>(p.offset);
      n = ::sendfile(fd_, p.file->fd, &at,
                     static_cast<size_t>(std::min<int64_t>(p.length, static_cast<int64_t>(kFilePiece))));
      if (n > 0) {
        p.offset += n;
        p.length -= n;
        continue;
      }
      if (n == 0) {
        // The file is shorter than when its length went out: the peer can only be told by
        // the end of the connection.
        close();
        return step::done;
      }
    } else {
      break;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      writeRest(thenClose);
      return step::wait;
    }
    close();
    return step::done;
  }
  out_.clear();
  sent_ = 0;
  return afterResponse(thenClose);
}

void connection::writeRest(bool thenClose) {
  // The write timeout runs from the last progress: a slow reader of a big body keeps going,
  // one that stopped reading is given up on by the sweep.
  setDeadline(clock::now() + std::chrono::seconds(srv_->options.writeTimeoutSeconds));
  sock_.async_wait(boost::asio::ip::tcp::socket::wait_write,
                   [self = shared_from_this(), thenClose](const error_code& ec) {
                     if (ec || self->closed_) return;
                     if (self->writeResponse(thenClose) == step::more) self->onReadable(false);
                   });
}

connection::step connection::afterResponse(bool thenClose) {
  served_ = true;
  if (lingering_) {
    linger();
    return step::done;
  }
  if (thenClose || srv_->draining.load()) {
    close();
    return step::done;
  }
  return step::more;
}

void connection::reject(const rejection& r) {
  parser_.reset();
  if (r.status == 0) return close();
  lingering_ = true;
  in_.clear();
  out_ = protocolErrorBytes(r.status, r.detail);
  sent_ = 0;
  later_.clear();
  (void)writeResponse(true);
}

// After an error answer: stop sending, and read and drop what the client still sends for a
// short while. Closing with unread bytes makes the kernel send a reset, which can destroy the
// answer before the client has read it.
void connection::linger() {
  ::shutdown(fd_, SHUT_WR);
  setDeadline(clock::now() + kLinger);
  size_t drained = 0;
  for (;;) {
    ssize_t n = ::recv(fd_, scratch(), kReadChunk, 0);
    if (n > 0) {
      drained += static_cast<size_t>(n);
      if (drained > kLingerBytes) return close();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return close();
  }
  sock_.async_wait(boost::asio::ip::tcp::socket::wait_read,
                   [self = shared_from_this()](const error_code& ec) {
                     if (ec || self->closed_) return;
                     self->linger();
                   });
}

// For a response that outgrows the buffer while its handler still runs: what the socket
// takes now, never a wait (the rest goes out after the handler, as the socket drains).
ssize_t connection::sendNow(std::string_view bytes) {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n > 0) {
      at += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    return -1;
  }
  return static_cast<ssize_t>(at);
}

std::shared_ptr<Conn> connection::takeOver() {
  if (closed_) return nullptr;
  hijacked_ = true;
  setWaiting(false);
  if (loop_->live.erase(this)) --srv_->serving;
  std::string buffered = std::move(in_);
  in_.clear();
  // The descriptor still counts as open until the taken-over connection goes.
  auto srv = srv_;
  auto conn = std::make_shared<socketConn>(loop_, std::move(sock_), std::move(buffered),
                                           [srv] { srv->connectionClosed(); });
  auto& taken = loop_->taken;
  taken.erase(std::remove_if(taken.begin(), taken.end(), [](auto& w) { return w.expired(); }),
              taken.end());
  taken.push_back(conn);
  closed_ = true;
  return conn;
}

}  // namespace vorn::http
