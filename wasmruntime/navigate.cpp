/*
 * Keeps the browser's location path in one cached string, which both navigation and history moves
 * rewrite before they request a render, so that the render sees the new path.
 */
#include "wasmruntime/navigate.hpp"

#include "wasmruntime/abi.hpp"
#include "wasmruntime/handle.hpp"
#include "wasmruntime/mount.hpp"

namespace vorn::wasmruntime {
namespace {

std::string& path() {
  static std::string p;
  static bool read = false;
  // A separate flag marks the first read, so an empty path is not read again on each call.
  if (!read) {
    read = true;
    p = readString([](char* b, int32_t c) { return js::locationPath(b, c); });
  }
  return p;
}

}  // namespace

const std::string& CurrentPath() { return path(); }

void Navigate(const std::string& to) {
  if (to != path()) {
    js::pushState(to.data(), static_cast<int32_t>(to.size()));
    path() = to;
  }
  RequestRender();
}

void onPopState() {
  path() = readString([](char* b, int32_t c) { return js::locationPath(b, c); });
  RequestRender();
}

}  // namespace vorn::wasmruntime
