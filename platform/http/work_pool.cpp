#include "platform/http/work_pool.hpp"

#include <exception>

#include "platform/http/memory_return.hpp"
#include "platform/log/log.hpp"

namespace vorn::http {

void workPool::run(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (stopping_) return;
    jobs_.push_back(std::move(job));
    if (threads_.size() < size_) {
      threads_.emplace_back([this] { work(); });
    }
  }
  cv_.notify_one();
}

void workPool::work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock<std::mutex> lock(mu_);
      auto ready = [this] { return stopping_ || !jobs_.empty(); };
      // A job that freed a large body left this thread due to collect (memory_return.hpp); an
      // idle pool thread would never get to it, so its wait ends at that time. A busy one
      // collects between jobs once the time has come.
      for (auto due = collectDue(); due && !ready(); due = collectDue()) {
        if (!cv_.wait_until(lock, *due, ready)) {
          lock.unlock();
          collectFreedMemory();
          lock.lock();
        }
      }
      cv_.wait(lock, ready);
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    if (auto due = collectDue(); due && *due <= std::chrono::steady_clock::now()) collectFreedMemory();
    try {
      job();
    } catch (const std::exception& e) {
      log::Printf("http: %s", e.what());
    } catch (...) {
      log::Printf("http: unknown failure in a handler thread");
    }
  }
}

void workPool::stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
    jobs_.clear();
    // Joining happens on a local list without the lock, which the workers need in order to see
    // stopping_ and return.
    threads.swap(threads_);
  }
  cv_.notify_all();
  for (auto& t : threads) t.join();
}

}  // namespace vorn::http
