#include "httputil/background.hpp"

#include <utility>

namespace vorn::httputil {

Runner& backgroundRunner() {
  // Constructed on first use, so a runner installed from any start-up code is never wiped
  // by a later static initialiser.
  static Runner runner;
  return runner;
}

void runInBackground(Task task) {
  const Runner& runner = backgroundRunner();
  if (runner) {
    runner(std::move(task));
    return;
  }
  internal::defaultRun(std::move(task));
}

}  // namespace vorn::httputil
