/*
 * Keeps the callbacks in a map by id, while the browser side is given just the id. Firing or
 * clearing removes the entry, so a callback runs at most once.
 */
#include "wasmruntime/timer.hpp"

#include <map>
#include <utility>

#include "wasmruntime/abi.hpp"

namespace vorn::wasmruntime {
namespace {

int32_t nextID = 1;

std::map<int32_t, std::function<void()>>& timers() {
  static std::map<int32_t, std::function<void()>> m;
  return m;
}

}  // namespace

int32_t SetTimeout(int32_t ms, std::function<void()> fn) {
  int32_t id = nextID++;
  timers()[id] = std::move(fn);
  js::setTimer(id, ms < 0 ? 0 : ms);
  return id;
}

void ClearTimeout(int32_t id) {
  if (timers().erase(id)) js::clearTimer(id);
}

void onTimer(int32_t id) {
  auto it = timers().find(id);
  if (it == timers().end()) return;
  // Moved out and erased before the call, so fn may set or clear timers without touching the entry
  // being run.
  std::function<void()> fn = std::move(it->second);
  timers().erase(it);
  if (fn) fn();
}

}  // namespace vorn::wasmruntime
