// The toggle switch: an on/off switch with an optional label and description. The position is
// the caller's; a click reports the opposite position back through onChange.
#pragma once

#include <functional>
#include <string_view>

#include "webui/webui.hpp"

namespace vorn::webui {

// A switch showing `checked`. Clicking the switch or the label calls onChange(!checked) unless
// `disabled` (the handlers stay wired, and a missing onChange ignores the click).
Node ToggleSwitch(bool checked, vdom::Func<void(bool)> onChange, std::string_view label,
                  std::string_view description, bool disabled, std::string_view cls);

}  // namespace vorn::webui
