// DOM event listeners whose handlers the renderer can swap without touching the DOM.
//
// Each (element, event name) pair gets one JS listener for as long as the element is mounted;
// a re-render only replaces the C++ handler behind it. Handlers receive a `vdom::Event` whose
// `Value()` is the control's current value, whose `PreventDefault()` reaches the DOM event and
// whose `PlainClick()` is false for a click with a modifier key or another button.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "vdom/vnode.hpp"
#include "wasmruntime/abi.hpp"

namespace vorn::wasmruntime {

// An attached listener; detached from the DOM when destroyed.
class Listener {
 public:
  Listener() = default;
  // Attaches h to `name` events of target.
  Listener(js::handle target, const std::string& name, vdom::Handler h);
  Listener(Listener&& o) noexcept : id_(std::exchange(o.id_, 0)) {}
  Listener& operator=(Listener&& o) noexcept;
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;
  ~Listener();

  // Replaces the handler; the JS listener stays.
  void set(vdom::Handler h);

 private:
  int32_t id_ = 0;
};

// Number of listeners attached (tests compare it across renders).
int32_t ListenerCount();

// Runs the handler of listener id for the DOM event ev (the export vorn_event).
void dispatchEvent(int32_t id, js::handle ev);

}  // namespace vorn::wasmruntime
