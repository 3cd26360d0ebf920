// The accept side of the server and its I/O threads. Each thread runs its own io_context;
// accepted connections go to the loops in turn and stay there (connection.cpp serves them).
#include "platform/http/server.hpp"
#include "platform/error/errno_text.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "platform/http/connection.hpp"
#include "platform/http/listen.hpp"
#include "platform/http/memory_return.hpp"
#include "platform/http/server_core.hpp"
#include "platform/log/log.hpp"

namespace vorn::http {

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

int coresAvailable() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return n;
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? static_cast<int>(n) : 1;
}

// A server holds one descriptor per connection; the usual soft limit (1024) would cap it far
// below what the hard limit allows, so the soft limit is raised to the hard one once, as
// many servers (and Go's runtime) do. Returns the limit in force.
size_t descriptorLimit() {
  static const size_t limit = [] {
    rlimit rl{};
    if (::getrlimit(RLIMIT_NOFILE, &rl) != 0) return size_t{1024};
    if (rl.rlim_cur < rl.rlim_max) {
      rlimit raised = rl;
      raised.rlim_cur = rl.rlim_max;
      if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) rl = raised;
    }
    return rl.rlim_cur == RLIM_INFINITY ? size_t{1} << 20 : static_cast<size_t>(rl.rlim_cur);
  }();
  return limit;
}

size_t defaultCap() {
  size_t limit = descriptorLimit();
  // Files being served, the build's pipes and children, the log: a reserve for all of them.
  size_t reserve = std::max<size_t>(64, limit / 16);
  return limit > reserve + 16 ? limit - reserve : 16;
}

// Calls `drive` (an io_context's run or poll) until it returns: a fault below a completion
// handler ends that piece of work, never the thread. Returns the handlers that ran, a faulting
// one included.
template <class Drive>
size_t guarded(Drive drive) {
  size_t ran = 0;
  for (;;) {
    try {
      return ran + drive();
    } catch (const std::exception& e) {
      ++ran;
      log::Printf("http: %s", e.what());
    } catch (...) {
      ++ran;
      log::Printf("http: unknown failure in an I/O thread");
    }
  }
}

void runLoop(asio::io_context& ioc) {
  guarded([&] { return ioc.run(); });
}

// Runs the handlers `ioc` has ready, on the calling thread, once its own has ended.
size_t pollLoop(asio::io_context& ioc) {
  ioc.restart();
  return guarded([&] { return ioc.poll(); });
}

// The cores this process may run on, in order.
std::vector<int> allowedCores() {
  std::vector<int> cores;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return cores;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (CPU_ISSET(c, &set)) cores.push_back(c);
  }
  return cores;
}

// When the process was confined to some of the machine's cores (taskset, a container's
// cpuset) and runs one I/O thread per core, each thread stays on a core of its own, as
// nginx's worker_cpu_affinity does: a connection's packets, socket and thread then stay on one
// core's caches instead of following the scheduler's migrations. An unconfined server leaves
// placement to the scheduler.
void pinLoops(std::vector<std::shared_ptr<ioLoop>>& loops) {
  std::vector<int> cores = allowedCores();
  long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  if (cores.empty() || cores.size() != loops.size() || online <= 0 ||
      cores.size() >= static_cast<size_t>(online)) {
    return;
  }
  for (size_t i = 0; i < loops.size(); ++i) {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(cores[i], &one);
    // Best effort: an unpinned thread still serves.
    (void)::pthread_setaffinity_np(loops[i]->thread.native_handle(), sizeof one, &one);
  }
}

bool temporaryAcceptError(int e) {
  return e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM;
}

bool retryAcceptError(int e) {
  return e == EAGAIN || e == EWOULDBLOCK || e == EINTR || e == ECONNABORTED || e == EPROTO ||
         e == EPERM;
}

}  // namespace

// Every half second, each loop closes its connections whose deadline has passed.
static void sweepLater(std::shared_ptr<ioLoop> loop) {
  loop->sweep->expires_after(std::chrono::milliseconds(500));
  loop->sweep->async_wait([loop](const boost::system::error_code& ec) {
    if (ec || loop->stopping) return;
    auto now = std::chrono::steady_clock::now();
    std::vector<connection*> live(loop->live.begin(), loop->live.end());
    for (connection* c : live) c->expireIfDue(now);
    sweepLater(loop);
  });
}

void Server::Impl::run() {
  keepLargeBlocksReturnable();
  for (auto& loop : loops) {
    loop->sweep = std::make_unique<asio::steady_timer>(loop->ioc);
    sweepLater(loop);
    loop->work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
        loop->ioc.get_executor());
    loop->thread = std::thread([l = loop] { runLoop(l->ioc); });
  }
  pinLoops(loops);
  accepting->work = std::make_unique<asio::executor_work_guard<asio::io_context::executor_type>>(
      acceptIoc.get_executor());
  accepting->thread = std::thread([l = accepting] { runLoop(l->ioc); });
  asio::post(acceptIoc, [self = shared_from_this()] { self->accept(); });
}

void Server::Impl::accept() {
  if (stopping || acceptStopped) return;
  if (open.load() >= cap) {
    if (!paused) {
      paused = true;
      auto now = std::chrono::steady_clock::now();
      if (capLogged == std::chrono::steady_clock::time_point{} ||
          now - capLogged > std::chrono::minutes(1)) {
        capLogged = now;
        log::Printf(
            "http: %zu connections open, the limit; the longest idle ones are closed to "
            "make room, and new connections wait while none is idle",
            cap);
      }
      waitToShed();
    }
    return;
  }
  std::shared_ptr<ioLoop> target = loops[nextLoop++ % loops.size()];
  acceptor->async_accept(target->ioc, [self = shared_from_this(), target](
                                          const boost::system::error_code& ec, tcp::socket s) {
    if (self->stopping) return;
    if (ec) {
      if (ec == asio::error::operation_aborted) return;
      int e = ec.category() == boost::system::system_category() ? ec.value() : 0;
      if (retryAcceptError(e)) return self->accept();
      if (temporaryAcceptError(e)) {
        // Out of descriptors or memory is temporary: wait for connections to finish rather
        // than end the server (or spin on the connection still pending).
        self->acceptBackoffMs = self->acceptBackoffMs == 0 ? 5 : std::min(self->acceptBackoffMs * 2, 1000);
        log::Printf("http: accept error: %s; retrying in %dms", vorn::ErrnoText(e).c_str(), self->acceptBackoffMs);
        self->retry->expires_after(std::chrono::milliseconds(self->acceptBackoffMs));
        self->retry->async_wait([self](const boost::system::error_code& tec) {
          if (!tec) self->accept();
        });
        return;
      }
      self->fail(vorn::Error::New("accept tcp " + self->addr + ": " + vorn::LowerInitial(ec.message())));
      return;
    }
    self->acceptBackoffMs = 0;
    ++self->open;
    // Counted from here, so a drain cannot end while the connection is on its way to its loop.
    ++self->serving;
    asio::post(target->ioc, [self, target, sock = std::make_shared<tcp::socket>(std::move(s))]() mutable {
      // Stopping began after the accept: this loop may have closed its connections already.
      if (self->closing) {
        --self->serving;
        return;
      }
      auto c = std::make_shared<connection>(self, target, std::move(*sock));
      c->start();
    });
    self->accept();
  });
}

// Held connections that send nothing must not shut everyone else out: when a new connection
// waits to be accepted at the cap, the one idle longest makes room for it (its close resumes
// accepting, in connectionClosed), as nginx does with its keep-alive connections. Connections
// in the middle of a request are left to their timeouts.
void Server::Impl::waitToShed() {
  // The readiness of a connection that was already waiting may have been reported (edge
  // triggered) while an accept was pending: look at the queue first, then wait.
  pollfd p{acceptor->native_handle(), POLLIN, 0};
  if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) return shed(0);
  acceptor->async_wait(tcp::acceptor::wait_read,
                       [self = shared_from_this()](const boost::system::error_code& ec) {
                         if (!ec && self->paused && !self->stopping) self->shed(0);
                       });
}

void Server::Impl::shed(size_t tried) {
  if (stopping || acceptStopped) return;
  if (tried >= loops.size()) {
    // Nothing idle now: a close resumes accepting, and so may a connection going idle later
    // (every busy one at the cap may end up waiting on keep-alive without closing).
    shedRetry->expires_after(std::chrono::milliseconds(500));
    shedRetry->async_wait([self = shared_from_this()](const boost::system::error_code& ec) {
      if (!ec && self->paused) self->waitToShed();
    });
    return;
  }
  std::shared_ptr<ioLoop> loop = loops[nextShed++ % loops.size()];
  asio::post(loop->ioc, [self = shared_from_this(), loop, tried] {
    if (loop->stopping || connection::shedOldestIdle(*loop)) return;
    asio::post(self->acceptIoc, [self, tried] {
      if (self->paused) self->shed(tried + 1);
    });
  });
}

void Server::Impl::connectionClosed() {
  size_t was = open.fetch_sub(1);
  if (was >= cap) {
    asio::post(acceptIoc, [self = shared_from_this()] {
      if (self->paused && !self->stopping) {
        self->paused = false;
        self->accept();
      }
    });
  }
}

void Server::Impl::fail(vorn::Error err) {
  if (!endedSet.exchange(true)) ended.set_value(std::move(err));
}

void Server::Impl::stop() {
  closing = true;
  auto self = shared_from_this();
  asio::post(acceptIoc, [self] {
    self->stopping = true;
    boost::system::error_code ec;
    self->acceptor->close(ec);
    self->retry->cancel();
    self->shedRetry->cancel();
  });
  for (auto& loop : loops) {
    asio::post(loop->ioc, [l = loop.get()] {
      // A sweep already due may still run; it sees the flag and arms no other.
      l->stopping = true;
      l->sweep->cancel();
      std::vector<connection*> live(l->live.begin(), l->live.end());
      for (connection* c : live) c->close();
      for (auto& w : l->taken) {
        if (auto conn = w.lock()) conn->close();
      }
    });
  }
  // Each loop's run() returns once the operations woken by the closes have completed.
  accepting->work.reset();
  for (auto& loop : loops) loop->work.reset();
  if (accepting->thread.joinable()) accepting->thread.join();
  for (auto& loop : loops) {
    if (loop->thread.joinable()) loop->thread.join();
  }
  blocking->stop();
  // A loop can finish before another posts to it (an accepted socket on its way there, a
  // blocking handler's answer). Such a handler would wait in its io_context for ever, holding
  // the socket open and, through its capture, the server itself: run what is left until no
  // loop has anything; each sees `closing` or a closed socket and lets go.
  for (size_t ran = 1; ran > 0;) {
    ran = 0;
    ran += pollLoop(acceptIoc);
    for (auto& loop : loops) ran += pollLoop(loop->ioc);
  }
  fail({});
}

namespace {

// A server on the listening descriptor `fd`, which it owns from here on.
Result<std::shared_ptr<Server::Impl>> adopt(const std::string& addr, Result<int> fd,
                                            std::shared_ptr<const Router> router,
                                            ServerOptions options) {
  if (!router) return vorn::Error::New("vorn/http: nil router");
  size_t limit = descriptorLimit();
  VORN_TRY(fd);
  auto impl = std::make_shared<Server::Impl>();
  impl->addr = addr;
  impl->router = std::move(router);
  impl->options = options;
  impl->cap = options.maxConnections > 0 ? options.maxConnections : defaultCap();
  (void)limit;
  int threads = options.threads > 0 ? options.threads : coresAvailable();
  for (int i = 0; i < threads; ++i) impl->loops.push_back(std::make_shared<ioLoop>());
  impl->blocking = std::make_unique<workPool>(static_cast<size_t>(threads));
  sockaddr_storage ss{};
  socklen_t len = sizeof ss;
  ::getsockname(*fd, reinterpret_cast<sockaddr*>(&ss), &len);
  impl->acceptor = std::make_unique<tcp::acceptor>(impl->acceptIoc);
  boost::system::error_code ec;
  impl->acceptor->assign(ss.ss_family == AF_INET6 ? tcp::v6() : tcp::v4(), *fd, ec);
  if (ec) {
    ::close(*fd);
    return vorn::Error::New("listen tcp " + addr + ": " + vorn::LowerInitial(ec.message()));
  }
  impl->retry = std::make_unique<asio::steady_timer>(impl->acceptIoc);
  impl->shedRetry = std::make_unique<asio::steady_timer>(impl->acceptIoc);
  return impl;
}

Result<std::shared_ptr<Server::Impl>> bind(const std::string& addr,
                                           std::shared_ptr<const Router> router,
                                           ServerOptions options) {
  if (!router) return vorn::Error::New("vorn/http: nil router");
  return adopt(addr, listenTCP(addr), std::move(router), options);
}

}  // namespace

void Server::Impl::stopAccepting() {
  asio::post(acceptIoc, [self = shared_from_this()] {
    // A connection whose accept has completed already is still served.
    self->acceptStopped = true;
    boost::system::error_code ec;
    self->acceptor->close(ec);
    self->retry->cancel();
    self->shedRetry->cancel();
  });
  fail({});
}

void Server::Impl::drain(std::chrono::milliseconds bound, bool handOver) {
  (handOver ? handingOver : draining) = true;
  auto deadline = std::chrono::steady_clock::now() + bound;
  for (;;) {
    // Again every round: a connection may go back to waiting (a response done) or start to
    // wait (a fresh one) after the flag went up and before its loop saw it.
    for (auto& loop : loops) {
      asio::post(loop->ioc, [l = loop, handOver] {
        std::vector<connection*> live(l->live.begin(), l->live.end());
        for (connection* c : live) handOver ? c->handOverIfIdle() : c->drainIfIdle();
      });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (serving.load() == 0 || std::chrono::steady_clock::now() >= deadline) return;
  }
}

void Server::Impl::adoptConnections(std::vector<int> fds) {
  size_t next = 0;
  for (int fd : fds) {
    std::shared_ptr<ioLoop> target = loops[next++ % loops.size()];
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    bool v6 = ::getsockname(fd, reinterpret_cast<sockaddr*>(&ss), &len) == 0 && ss.ss_family == AF_INET6;
    // Counted as an accepted one is, before it reaches its loop.
    ++open;
    ++serving;
    asio::post(target->ioc, [self = shared_from_this(), target, fd, v6] {
      tcp::socket sock(target->ioc);
      boost::system::error_code ec;
      if (!self->closing) sock.assign(v6 ? tcp::v6() : tcp::v4(), fd, ec);
      if (self->closing || ec) {
        ::close(fd);
        --self->serving;
        self->connectionClosed();
        return;
      }
      std::make_shared<connection>(self, target, std::move(sock))->start();
    });
  }
}

bool Server::Impl::keep(int fd) {
  std::lock_guard<std::mutex> lock(keptMu);
  if (keptSealed) return false;
  kept.push_back(fd);
  return true;
}

std::vector<int> Server::Impl::sealKept() {
  std::lock_guard<std::mutex> lock(keptMu);
  keptSealed = true;
  return std::move(kept);
}

void Stopper::stop(std::chrono::milliseconds bound) { request(bound, false); }

void Stopper::handOver(std::chrono::milliseconds bound) { request(bound, true); }

void Stopper::request(std::chrono::milliseconds bound, bool handOver) {
  std::lock_guard<std::mutex> lock(mu_);
  requested_ = true;
  handOver_ = handOver;
  bound_ = bound;
  if (auto impl = running_.lock()) impl->stopAccepting();
}

std::vector<int> Stopper::takeConnections() {
  std::lock_guard<std::mutex> lock(mu_);
  return std::exchange(kept_, {});
}

void Stopper::reset() {
  std::lock_guard<std::mutex> lock(mu_);
  requested_ = false;
  handOver_ = false;
}

vorn::Error Serve(int listenFd, std::shared_ptr<const Router> router, ServerOptions options,
                  Stopper* stopper, std::vector<int> connections) {
  auto closeConnections = [&connections] {
    for (int c : connections) ::close(c);
    connections.clear();
  };
  // The server gets a descriptor of its own for the socket, which its acceptor closes when
  // it stops: the caller's stays open, and so does the socket with its backlog.
  int own = ::fcntl(listenFd, F_DUPFD_CLOEXEC, 0);
  Result<int> fd = own >= 0 ? Result<int>(own)
                            : Result<int>(vorn::Error::New("serve: dup: " + vorn::ErrnoText(errno)));
  auto made = adopt(":" + std::to_string(boundPort(listenFd)), fd, std::move(router), options);
  if (made.failed()) {
    closeConnections();
    return made.error();
  }
  std::shared_ptr<Server::Impl> impl = std::move(made).value();
  auto ended = impl->ended.get_future();
  if (stopper) {
    std::lock_guard<std::mutex> lock(stopper->mu_);
    if (stopper->requested_) {
      // Not served at all: a handover passes them on as they came.
      if (stopper->handOver_) {
        stopper->kept_.insert(stopper->kept_.end(), connections.begin(), connections.end());
      } else {
        closeConnections();
      }
      return {};
    }
    stopper->running_ = impl;
  }
  impl->run();
  impl->adoptConnections(std::move(connections));
  vorn::Error err = ended.get();
  std::chrono::milliseconds bound{0};
  bool handOver = false;
  if (stopper) {
    std::lock_guard<std::mutex> lock(stopper->mu_);
    stopper->running_.reset();
    bound = stopper->bound_;
    handOver = stopper->handOver_;
  }
  if (err.failed()) {
    impl->stop();
    return err;
  }
  // Stopped: what still runs after the bound is left to finish on its own (or to end with
  // the process), so a stuck handler cannot hold the caller.
  impl->drain(bound, handOver);
  if (handOver) {
    std::vector<int> kept = impl->sealKept();
    std::lock_guard<std::mutex> lock(stopper->mu_);
    stopper->kept_.insert(stopper->kept_.end(), kept.begin(), kept.end());
  }
  return {};
}

vorn::Error ListenAndServe(const std::string& addr, std::shared_ptr<const Router> router,
                           ServerOptions options) {
  VORN_ASSIGN_OR_RETURN(auto impl, bind(addr, std::move(router), options));
  auto ended = impl->ended.get_future();
  impl->run();
  vorn::Error err = ended.get();
  impl->stop();
  return err;
}

Result<std::unique_ptr<Server>> Server::Start(const std::string& addr,
                                              std::shared_ptr<const Router> router,
                                              ServerOptions options) {
  VORN_ASSIGN_OR_RETURN(auto impl, bind(addr, std::move(router), options));
  std::unique_ptr<Server> s(new Server());
  s->impl_ = std::move(impl);
  s->impl_->run();
  return s;
}

Server::~Server() {
  if (impl_) impl_->stop();
}

int Server::port() const { return boundPort(impl_->acceptor->native_handle()); }

}  // namespace vorn::http
