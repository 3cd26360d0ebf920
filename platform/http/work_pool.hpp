// A few threads for handlers that may wait (Router::handleBlocking), so that their waits hold
// up no I/O thread. Threads start on first use.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vorn::http {

class workPool {
 public:
  explicit workPool(size_t threads) : size_(threads > 0 ? threads : 1) {}
  ~workPool() { stop(); }
  workPool(const workPool&) = delete;
  workPool& operator=(const workPool&) = delete;

  // Runs `job` on one of the pool's threads, in the order given.
  void run(std::function<void()> job);
  // Drops the jobs not started yet and joins the threads (a running job finishes first).
  void stop();

 private:
  void work();

  size_t size_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  bool stopping_ = false;
};

}  // namespace vorn::http
