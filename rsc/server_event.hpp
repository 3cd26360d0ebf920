// The Event a server-side handler receives: the value the client posted with the event.
#pragma once

#include <string>
#include <utility>

#include "vdom/vnode.hpp"

namespace vorn::rsc {

class serverEvent final : public vorn::vdom::Event {
 public:
  explicit serverEvent(std::string value) : value(std::move(value)) {}
  // There is no browser default action on the server.
  void PreventDefault() override {}
  std::string Value() const override { return value; }

 private:
  std::string value;
};

}  // namespace vorn::rsc
