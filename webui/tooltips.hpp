// Tooltips revealed by the stylesheet alone: the bubble is always in the tree, hidden by its
// classes until the pointer hovers over the wrapper or keyboard focus enters it.
#pragma once

#include <string>
#include <string_view>

#include "webui/webui.hpp"

namespace vorn::webui {

// Options of Tooltip.
struct TooltipProps {
  Node Content{};           // the bubble's content; optional
  std::string Trigger{};    // "focus" reveals on focus within; anything else on hover
  std::string Placement{};  // "top", "bottom", "left" or "right"; empty means "top"
  std::string Class{};      // extra classes for the wrapper
};

// Bubble position classes; anything but "left", "right" or "bottom" places it on top.
std::string tooltipPlacementCls(std::string_view placement);
// Bubble reveal classes for the trigger.
std::string tooltipRevealCls(std::string_view trigger);
// The arrow's classes: a 6-pixel triangle on the side facing the trigger.
std::string tooltipArrowCls(std::string_view placement);

// A focusable wrapper around the children with the bubble after them.
Node Tooltip(TooltipProps p, Nodes children = {});

// Tooltip revealed on hover.
Node HoverTooltip(Node content, std::string_view placement, std::string_view cls, Nodes children = {});

}  // namespace vorn::webui
