// The browser build's default runner: no threads exist, so tasks wait in a queue for the
// runtime to run them from the event loop. Single-threaded by construction, hence no lock.
#include <deque>
#include <utility>

#include "httputil/background.hpp"

namespace vorn::httputil {
namespace {
std::deque<Task>& queue() {
  static std::deque<Task> q;
  return q;
}
}  // namespace

namespace internal {
void defaultRun(Task task) { queue().push_back(std::move(task)); }
}  // namespace internal

std::size_t runQueuedTasks() {
  std::size_t ran = 0;
  // A task may queue more (a callback that starts another fetch); they run in this same pass.
  while (!queue().empty()) {
    Task t = std::move(queue().front());
    queue().pop_front();
    t();
    ran++;
  }
  return ran;
}

}  // namespace vorn::httputil
