// One accepted connection, served by asynchronous I/O on its loop: wait for a request without
// holding a buffer, parse it as it arrives, run the handler, write the response, again while
// the connection stays reusable. Idle and slow connections cost memory, never a thread.
#pragma once

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "platform/http/request_parser.hpp"
#include "platform/http/response_writer.hpp"
#include "platform/http/server_core.hpp"

namespace vorn::http {

class connection : public std::enable_shared_from_this<connection> {
 public:
  connection(std::shared_ptr<Server::Impl> srv, std::shared_ptr<ioLoop> loop,
             boost::asio::ip::tcp::socket sock);
  ~connection();
  void start();
  // Ends the connection at once (the server is stopping). Loop thread only.
  void close();
  // Closes the connection when its deadline has passed. The loop calls this for every
  // connection about twice a second, which costs less than a timer per connection moved on
  // every request.
  void expireIfDue(std::chrono::steady_clock::time_point now);
  // The server is draining: closes the connection if it waits for a request with nothing
  // sent yet (a fresh one after kFirstRequestGrace). Loop thread only.
  void drainIfIdle();
  // The server is handing its connections over: sets the connection aside (see setAside) if
  // it waits for a request with nothing of it read, once its pending read is cancelled. Loop
  // thread only.
  void handOverIfIdle();
  // The server is at its connection cap: closes the connection if it still waits for a
  // request with nothing of it sent. Loop thread only.
  bool shedIfIdle();
  // Closes the connection of `loop` that has waited longest for a request with nothing of it
  // sent. False when there is none. Loop thread only.
  static bool shedOldestIdle(ioLoop& loop);

 private:
  using clock = std::chrono::steady_clock;
  enum class step { more,
                    wait,
                    done };

  void waitReadable(bool idle);
  void onReadable(bool mayHaveMore);
  step parse();
  step dispatch();
  void offload(Request req, Router::Route route, int version, bool keepAlive);
  step writeResponse(bool thenClose);
  void writeRest(bool thenClose);
  step afterResponse(bool thenClose);
  void reject(const rejection& r);
  void linger();
  ssize_t sendNow(std::string_view bytes);
  std::shared_ptr<Conn> takeOver();
  // Hands the open descriptor to the server's handover (Server::Impl::keep) and lets go of it.
  void setAside();
  void setDeadline(clock::time_point t) { deadline_ = t; }
  void setWaiting(bool idle);

  std::shared_ptr<Server::Impl> srv_;
  std::shared_ptr<ioLoop> loop_;
  boost::asio::ip::tcp::socket sock_;
  int fd_;
  std::string remote_;
  std::string in_;   // request bytes read but not yet taken by the parser
  std::string out_;  // response bytes, sent up to `sent_`
  size_t sent_ = 0;
  std::deque<bodyPiece> later_;  // what the response sends after `out_`
  std::optional<requestParser> parser_;
  bool headerSeen_ = false;
  clock::time_point requestStart_;
  clock::time_point deadline_;
  std::unique_ptr<char[]> rbuf_;  // what a pending read reads into
  bool closed_ = false;
  bool hijacked_ = false;
  bool lingering_ = false;
  bool offloaded_ = false;  // its handler runs on the pool for waiting handlers
  bool waiting_ = false;    // for a request, nothing of it read; then in the loop's idle list
  connection* idlePrev_ = nullptr;
  connection* idleNext_ = nullptr;
  bool served_ = false;  // a response went out on it
  clock::time_point waitingSince_;
};

}  // namespace vorn::http
