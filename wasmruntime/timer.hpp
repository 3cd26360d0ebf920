// One-shot timers on the browser's event loop.
#pragma once

#include <cstdint>
#include <functional>

namespace vorn::wasmruntime {

// Calls fn once, ms milliseconds from now, from the event loop. Returns an id for ClearTimeout.
int32_t SetTimeout(int32_t ms, std::function<void()> fn);
// Cancels a timer that has not fired; unknown or fired ids are ignored.
void ClearTimeout(int32_t id);

// A timer fired (the export vorn_timer).
void onTimer(int32_t id);

}  // namespace vorn::wasmruntime
