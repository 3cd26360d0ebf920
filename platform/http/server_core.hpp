// The server's shared state, for its own units (server.cpp, connection.cpp): the I/O loops,
// the acceptor and the count of open connections.
#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/error/error.hpp"
#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/work_pool.hpp"

namespace vorn::http {

class connection;

// One I/O thread and its io_context. A connection stays on the loop that accepted it, so its
// handlers never run on two threads and need no lock.
struct ioLoop {
  boost::asio::io_context ioc{1};
  std::unordered_set<connection*> live;  // touched on this loop's thread only
  // The connections of `live` waiting for a request with nothing of it read, the longest
  // waiting first: the ones given up when the server is at its connection cap. Linked
  // through the connections themselves, so going idle and back allocates nothing.
  connection* idleFirst = nullptr;
  connection* idleLast = nullptr;
  std::vector<std::weak_ptr<Conn>> taken;  // connections handlers took over; this thread only
  std::thread thread;
  std::unique_ptr<boost::asio::steady_timer> sweep;  // closes connections past their deadline
  // Collects what this thread freed of large bodies, once, a little later (memory_return.hpp).
  std::unique_ptr<boost::asio::steady_timer> collect;
  bool collectArmed = false;  // this loop's thread only
  bool stopping = false;      // this loop's thread only
  std::unique_ptr<boost::asio::executor_work_guard<boost::asio::io_context::executor_type>> work;
};

struct Server::Impl : std::enable_shared_from_this<Server::Impl> {
  std::string addr;
  ServerOptions options;
  std::shared_ptr<const Router> router;
  std::vector<std::shared_ptr<ioLoop>> loops;
  // Accepting has a thread of its own, where no handler runs: a handler that takes its time,
  // or a loop busy with its connections, never keeps a new connection waiting in the backlog.
  // Members marked "accept thread" are touched there only.
  // A loop of its own (its thread, context and work guard; it serves no connection), kept
  // alive by its thread as the I/O loops are.
  std::shared_ptr<ioLoop> accepting = std::make_shared<ioLoop>();
  boost::asio::io_context& acceptIoc = accepting->ioc;
  std::unique_ptr<boost::asio::ip::tcp::acceptor> acceptor;  // on acceptIoc
  std::unique_ptr<boost::asio::steady_timer> retry;          // on acceptIoc
  std::unique_ptr<boost::asio::steady_timer> shedRetry;      // on acceptIoc
  size_t nextLoop = 0;                                       // accept thread
  size_t nextShed = 0;                                       // accept thread
  std::unique_ptr<workPool> blocking;                        // for handlers registered with handleBlocking

  // Open descriptors: connections being served and connections taken over.
  std::atomic<size_t> open{0};
  size_t cap = 0;
  bool paused = false;         // accept thread: accepting waits for a connection to close
  bool stopping = false;       // accept thread
  bool acceptStopped = false;  // accept thread: a Stopper's stop
  // A Stopper's stop: responses say "Connection: close", connections close after theirs, and
  // waiting ones are closed (connection::drainIfIdle).
  std::atomic<bool> draining{false};
  // A Stopper's handOver: connections are set aside in `kept` instead of closed once they wait
  // for a request (connection::setAside), until the Serve that drains takes them (sealKept).
  std::atomic<bool> handingOver{false};
  std::mutex keptMu;
  std::vector<int> kept;    // under keptMu
  bool keptSealed = false;  // under keptMu: taken; later ones close
  // Connections accepted and not yet closed or taken over (on their way to a loop, or in its
  // `live`).
  std::atomic<size_t> serving{0};
  std::chrono::steady_clock::time_point capLogged{};  // accept thread
  int acceptBackoffMs = 0;                            // accept thread
  std::promise<vorn::Error> ended;                    // set once, when accepting fails
  std::atomic<bool> endedSet{false};
  std::atomic<bool> closing{false};  // stop() has begun: start no more connections

  // Starts the I/O threads and accepting. Called once.
  void run();
  // Stops accepting (the acceptor's descriptor closes; a listening socket adopted by Serve
  // stays open under its own descriptor) and ends the wait on `ended` with no error.
  void stopAccepting();
  // The graceful end after stopAccepting: see Stopper::stop. Any thread but an I/O one.
  void drain(std::chrono::milliseconds bound, bool handOver);
  // Serves `fds`, accepted sockets, as connections of its own, spread over the loops. After run.
  void adoptConnections(std::vector<int> fds);
  // Takes a connection set aside by a handover; false once the handover is over (sealKept),
  // when the caller closes it instead.
  bool keep(int fd);
  std::vector<int> sealKept();
  void accept();
  // At the cap: once a connection waits to be accepted, closes the longest idle connection
  // of a loop that has one (`tried` loops having had none). Accept thread.
  void waitToShed();
  void shed(size_t tried);
  void connectionClosed();
  void fail(vorn::Error err);
  void stop();
};

}  // namespace vorn::http
