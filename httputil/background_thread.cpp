// The host build's default runner: one detached thread per task. Fetches on the server only
// ever deliver the fixed "no transport" error, so the threads are short-lived and few.
#include <thread>
#include <utility>

#include "httputil/background.hpp"

namespace vorn::httputil {

namespace internal {
void defaultRun(Task task) { std::thread(std::move(task)).detach(); }
}  // namespace internal

std::size_t runQueuedTasks() { return 0; }

}  // namespace vorn::httputil
