// What an event handler receives, and the handler type the nodes keep.
#pragma once

#include <string>

#include "vdom/func.hpp"

namespace vorn::vdom {

// What an event handler receives. The browser runtime and the server-component endpoint each
// implement it; handlers only call these operations.
class Event {
 public:
  virtual ~Event() = default;
  // Asks the runtime that delivered the event to suppress its default action (for a click on a
  // link: following the link).
  virtual void PreventDefault() = 0;
  // The value that accompanies the event: for input and change events, the control's current
  // value; empty when there is none.
  virtual std::string Value() const = 0;
  // False for a click made with Ctrl, Meta, Shift or Alt held, or with another button than the
  // primary one: on a link those mean "new tab", "new window" or "download", which belong to the
  // browser. True for every other event, and wherever the runtime has no such keys (the server).
  virtual bool PlainClick() const { return true; }
};

// An event handler. Room for a component callback (a Func of the default size) and a few words
// besides, which is what the kit's handlers capture, so that none of them needs the heap.
using Handler = Func<void(Event&), 96>;

}  // namespace vorn::vdom
