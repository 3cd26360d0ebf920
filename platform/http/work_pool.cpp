/*
 * Queues jobs under one mutex and runs them on threads that are added one per submitted job until
 * the size is reached.
 */
#include "platform/http/work_pool.hpp"

#include <exception>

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
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      // The lock is released by now, so a slow job blocks neither run nor the other threads.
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
