// The module's exports, called by the shim (wasm_exec.js). Each one forwards to the unit that
// owns the concern; keeping them in one place keeps the import/export set visible at a glance.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "wasmruntime/abi.hpp"
#include "wasmruntime/client.hpp"
#include "wasmruntime/events.hpp"
#include "wasmruntime/fetch.hpp"
#include "wasmruntime/mount.hpp"
#include "wasmruntime/navigate.hpp"
#include "wasmruntime/shim_version.hpp"
#include "wasmruntime/state.hpp"
#include "wasmruntime/timer.hpp"

#define VORN_EXPORT(name) extern "C" __attribute__((export_name(#name)))

using namespace vorn::wasmruntime;

VORN_EXPORT(vorn_shim_version)
int32_t vorn_shim_version() { return static_cast<int32_t>(kShimVersion); }

// Buffers the shim fills (fetched bodies, carried state); whoever receives one frees it.
VORN_EXPORT(vorn_alloc)
void* vorn_alloc(int32_t n) { return std::malloc(n > 0 ? static_cast<size_t>(n) : 1); }

VORN_EXPORT(vorn_start)
void vorn_start(char* state, int32_t n) {
  if (state) {
    setRestoredState(decodeState(std::string_view(state, static_cast<size_t>(n))));
    std::free(state);
  }
  clientMain();
  KeepSnapshot();
}

VORN_EXPORT(vorn_dispose)
void vorn_dispose() {
  std::string bytes = encodeState(StateSnapshot());
  js::saveState(bytes.data(), static_cast<int32_t>(bytes.size()));
  Unmount();
}

// Whatever changes signals (events, timers, fetch answers, history moves) keeps the snapshot
// after it returns, so a fault in the next one loses nothing that came before. A render only
// reads them.
VORN_EXPORT(vorn_event)
void vorn_event(int32_t id, int32_t ev) {
  dispatchEvent(id, ev);
  KeepSnapshot();
}
VORN_EXPORT(vorn_frame)
void vorn_frame() { renderFrame(); }
VORN_EXPORT(vorn_popstate)
void vorn_popstate() {
  onPopState();
  KeepSnapshot();
}
VORN_EXPORT(vorn_timer)
void vorn_timer(int32_t id) {
  onTimer(id);
  KeepSnapshot();
}
VORN_EXPORT(vorn_fetch_done)
void vorn_fetch_done(int32_t id, int32_t status, char* body, int32_t n) {
  onFetchDone(id, status, body, n);
  KeepSnapshot();
}

// For tests: what the C++ side holds, to compare with the shim's handle count.
VORN_EXPORT(vorn_mounted_nodes)
int32_t vorn_mounted_nodes() { return MountedNodeCount(); }
VORN_EXPORT(vorn_listeners)
int32_t vorn_listeners() { return ListenerCount(); }
