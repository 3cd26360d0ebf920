// A modifier that only some calls of a component carry is written inline in El's argument list
// as `cond ? Attr(...) : none()`: building the element in one call spares a run-time list of
// modifiers (an allocation per element) and a move of every modifier into it.
#pragma once

#include "vdom/el.hpp"

namespace vorn::webui::internal {

// The modifier that changes nothing (an absent child).
inline vdom::Mod none() { return vdom::Mod(nullptr); }

}  // namespace vorn::webui::internal
