// The server runs one thread per connection, with blocking reads and writes bounded by
// deadlines (poll on a non-blocking descriptor). Handlers are synchronous and may block for
// long stretches (the render lock, a slow page, a takeover that keeps the connection), so a
// fixed pool of threads could be exhausted by a few slow handlers and stall every other
// connection; a thread per connection never can. The cost, a thread per idle keep-alive
// connection, is small for a development server, and the idle timeout bounds it. Beast does
// the HTTP parsing; the descriptors are plain POSIX ones so that a taken-over connection is
// just the descriptor and the bytes already read.
#include "platform/http/server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "platform/error/errno_text.hpp"
#include "platform/http/listen.hpp"
#include "platform/http/session.hpp"
#include "platform/http/socket_conn.hpp"
#include "platform/log/log.hpp"

namespace vorn::http {

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  std::string addr;
  int listenFd = -1;
  int wake[2] = {-1, -1};  // written to stop the accept loop
  std::shared_ptr<const Router> router;
  ServerOptions options;
  std::thread acceptor;

  std::mutex mu;
  std::condition_variable idle;
  std::set<int> live;  // descriptors the server still manages
  size_t running = 0;  // connection threads not yet finished
  bool stopping = false;

  ~Impl() {
    if (listenFd >= 0) ::close(listenFd);
    for (int fd : wake) {
      if (fd >= 0) ::close(fd);
    }
  }

  // Accepts until the listener fails or `stop` is called; returns the failure (none on stop).
  vorn::Error acceptLoop() {
    auto backoff = std::chrono::milliseconds(0);
    for (;;) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wake[0], POLLIN, 0}};
      int r = ::poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) return vorn::Error::New(std::string("accept tcp ") + addr + ": poll: " + vorn::ErrnoText(errno));
      if (fds[1].revents) return {};
      int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) {
        int e = errno;
        if (e == EAGAIN || e == EWOULDBLOCK || e == EINTR || e == ECONNABORTED || e == EPROTO) {
          continue;
        }
        if (e == EMFILE || e == ENFILE || e == ENOBUFS || e == ENOMEM) {
          // Out of descriptors or memory is temporary: wait for connections to finish rather
          // than end the server (and spin on the still-pending connection).
          backoff = backoff.count() == 0 ? std::chrono::milliseconds(5)
                                         : std::min(backoff * 2, std::chrono::milliseconds(1000));
          log::Printf("http: accept error: %s; retrying in %lldms", vorn::ErrnoText(e).c_str(),
                      static_cast<long long>(backoff.count()));
          std::this_thread::sleep_for(backoff);
          continue;
        }
        return vorn::Error::New("accept tcp " + addr + ": " + vorn::ErrnoText(e));
      }
      backoff = std::chrono::milliseconds(0);
      int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
      startConnection(fd);
    }
  }

  void startConnection(int fd) {
    {
      std::lock_guard<std::mutex> lock(mu);
      if (stopping) {
        ::close(fd);
        return;
      }
      live.insert(fd);
      ++running;
    }
    auto self = shared_from_this();
    try {
      std::thread([self, fd] { self->serve(fd); }).detach();
    } catch (const std::system_error& e) {
      log::Printf("http: cannot start a connection thread: %s", vorn::LowerInitial(e.what()).c_str());
      forget(fd);
      ::close(fd);
      finished();
    }
  }

  void serve(int fd) {
    {
      socketTransport t(fd, std::chrono::seconds(options.writeTimeoutSeconds),
                        [this, fd] { forget(fd); });
      serveConnection(t, *router, options);
    }
    finished();
  }

  void forget(int fd) {
    std::lock_guard<std::mutex> lock(mu);
    live.erase(fd);
  }

  void finished() {
    std::lock_guard<std::mutex> lock(mu);
    if (--running == 0) idle.notify_all();
  }

  void stop() {
    if (wake[1] >= 0) {
      char b = 1;
      (void)!::write(wake[1], &b, 1);
    }
    if (acceptor.joinable()) acceptor.join();
    std::unique_lock<std::mutex> lock(mu);
    stopping = true;
    // Wakes every connection thread blocked on its socket; each closes its descriptor only
    // after leaving `live` under this lock, so no number here can have been reused.
    for (int fd : live) ::shutdown(fd, SHUT_RDWR);
    idle.wait(lock, [this] { return running == 0; });
  }
};

namespace {

Result<std::shared_ptr<Server::Impl>> bind(const std::string& addr,
                                           std::shared_ptr<const Router> router,
                                           ServerOptions options) {
  if (!router) return vorn::Error::New("vorn/http: nil router");
  auto fd = listenTCP(addr);
  VORN_TRY(fd);
  auto impl = std::make_shared<Server::Impl>();
  impl->addr = addr;
  impl->listenFd = *fd;
  impl->router = std::move(router);
  impl->options = options;
  if (::pipe2(impl->wake, O_CLOEXEC) != 0) {
    return vorn::Error::New(std::string("listen tcp ") + addr + ": pipe: " + vorn::ErrnoText(errno));
  }
  return impl;
}

}  // namespace

vorn::Error ListenAndServe(const std::string& addr, std::shared_ptr<const Router> router,
                     ServerOptions options) {
  auto impl = bind(addr, std::move(router), options);
  VORN_TRY(impl);
  // Connection threads hold the state themselves, so returning here leaves them to finish.
  return (*impl)->acceptLoop();
}

Result<std::unique_ptr<Server>> Server::Start(const std::string& addr,
                                              std::shared_ptr<const Router> router,
                                              ServerOptions options) {
  auto impl = bind(addr, std::move(router), options);
  VORN_TRY(impl);
  std::unique_ptr<Server> s(new Server());
  s->impl_ = *impl;
  Impl* raw = s->impl_.get();
  s->impl_->acceptor = std::thread([raw] {
    if (Error err = raw->acceptLoop(); err.failed()) log::Printf("http: %s", err.message().c_str());
  });
  return s;
}

Server::~Server() {
  if (impl_) impl_->stop();
}

int Server::port() const { return boundPort(impl_->listenFd); }

}  // namespace vorn::http
