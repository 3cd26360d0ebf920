// Background tasks: work that runs later, outside the flow of control that asked for it.
//
// Each fetch delivers its result through a background task, so its callback never runs
// inside the caller. How a task runs depends on the build: the host build starts a thread per
// task; the browser has no threads, so there a task waits in a queue until the runtime runs it
// from the JavaScript event loop, either by installing `backgroundRunner()` (for instance a
// zero-delay timer) or by calling `runQueuedTasks()` after each event it delivers.
#pragma once

#include <cstddef>
#include <functional>

namespace vorn::httputil {

using Task = std::function<void()>;
using Runner = std::function<void(Task)>;

// The process-wide runner slot. Empty means the build's default (above). Install it before the
// first task starts and do not change it afterwards: it is read without a lock.
Runner& backgroundRunner();

// Hands `task` to the runner; it runs once, later, never inside this call on the default
// runners.
void runInBackground(Task task);

// Runs the tasks queued by the browser build's default runner, including any they queue in
// turn; returns how many ran. The host build queues nothing and returns 0.
std::size_t runQueuedTasks();

namespace internal {
// The build's default runner (background_thread.cpp or background_queue.cpp).
void defaultRun(Task task);
}  // namespace internal

}  // namespace vorn::httputil
