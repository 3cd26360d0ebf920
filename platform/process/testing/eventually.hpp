// Waiting in tests for something another thread or process brings about.
//
//   ASSERT_TRUE(vorn::process::testing::Eventually([&] { return server.exited(); }));
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace vorn::process::testing {

// Waits for `cond` for up to `limit` (by default a minute: a loaded machine is slow, never
// this slow), asking every 10 ms; returns whether it came true.
inline bool Eventually(const std::function<bool()>& cond,
                       std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return cond();
}

}  // namespace vorn::process::testing
