// An owned JS handle: released in the shim's table when it goes out of scope.
#pragma once

#include <string>
#include <utility>

#include "wasmruntime/abi.hpp"

namespace vorn::wasmruntime {

class Handle {
 public:
  Handle() = default;
  // Takes ownership of h (0 stays empty).
  explicit Handle(js::handle h) : h_(h) {}
  Handle(Handle&& o) noexcept : h_(std::exchange(o.h_, 0)) {}
  Handle& operator=(Handle&& o) noexcept {
    if (this != &o) {
      reset();
      h_ = std::exchange(o.h_, 0);
    }
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() { reset(); }

  js::handle get() const { return h_; }
  explicit operator bool() const { return h_ != 0; }
  void reset() {
    if (h_) js::release(std::exchange(h_, 0));
  }

 private:
  js::handle h_ = 0;
};

// Reads a string through a JS getter of the shape fill(buf, cap) -> full length.
template <class Fill>
std::string readString(Fill&& fill) {
  std::string s(64, '\0');
  for (;;) {
    int32_t n = fill(s.data(), static_cast<int32_t>(s.size()));
    if (n < 0) n = 0;
    if (static_cast<size_t>(n) <= s.size()) {
      s.resize(static_cast<size_t>(n));
      return s;
    }
    s.resize(static_cast<size_t>(n));
  }
}

}  // namespace vorn::wasmruntime
