#include "webui/tooltips.hpp"
#include "webui/internal/class_text.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// The class strings as views of their literals: the bubble's class list is then built with a
// single allocation.
const char* placementCls(std::string_view placement) {
  if (placement == "left") return "right-full top-1/2 -translate-y-1/2 mr-2";
  if (placement == "right") return "left-full top-1/2 -translate-y-1/2 ml-2";
  if (placement == "bottom") return "top-full left-1/2 -translate-x-1/2 mt-2";
  return "bottom-full left-1/2 -translate-x-1/2 mb-2";
}

const char* revealCls(std::string_view trigger) {
  if (trigger == "focus")
    return "invisible opacity-0 transition-opacity group-focus-within:visible group-focus-within:opacity-100";
  return "invisible opacity-0 transition-opacity group-hover:visible group-hover:opacity-100";
}

const char* arrowCls(std::string_view placement) {
  if (placement == "top")
    return "absolute w-0 h-0 -bottom-[6px] left-1/2 -translate-x-1/2 border-l-[6px] border-l-transparent border-r-[6px] border-r-transparent border-t-[6px] border-t-neutral-800";
  if (placement == "bottom")
    return "absolute w-0 h-0 -top-[6px] left-1/2 -translate-x-1/2 border-l-[6px] border-l-transparent border-r-[6px] border-r-transparent border-b-[6px] border-b-neutral-800";
  if (placement == "left")
    return "absolute w-0 h-0 -right-[6px] top-1/2 -translate-y-1/2 border-t-[6px] border-t-transparent border-b-[6px] border-b-transparent border-l-[6px] border-l-neutral-800";
  if (placement == "right")
    return "absolute w-0 h-0 -left-[6px] top-1/2 -translate-y-1/2 border-t-[6px] border-t-transparent border-b-[6px] border-b-transparent border-r-[6px] border-r-neutral-800";
  return "absolute w-0 h-0";
}

}  // namespace

std::string tooltipPlacementCls(std::string_view placement) { return placementCls(placement); }
std::string tooltipRevealCls(std::string_view trigger) { return revealCls(trigger); }
std::string tooltipArrowCls(std::string_view placement) { return arrowCls(placement); }

Node Tooltip(TooltipProps p, Nodes children) {
  std::string_view placement = p.Placement.empty() ? std::string_view("top") : std::string_view(p.Placement);
  // The bubble is positioned absolutely against the group. A trailing "relative" here would win
  // over "absolute" in the stylesheet (it is generated later) and put the hidden bubble into the
  // page flow, under its trigger and pushing it out of line; the arrow needs no "relative"
  // either, since an absolutely positioned bubble is already its containing block.
  // "w-max": an absolutely positioned box shrinks to the room its containing block leaves it,
  // and a trigger as narrow as a button left one word per line; the bubble takes its text's
  // own width instead, up to max-w-80, past which it wraps.
  Node bubble = Div(Attr("role", "tooltip"), Attr("data-floating-content", "true"),
                    Attr("class", internal::classes("absolute z-[110]", placementCls(placement),
                                                    "bg-neutral-800 text-white text-sm px-2.5 py-1.5 rounded-default shadow-lg w-max max-w-80",
                                                    revealCls(p.Trigger))
                                      .borrowed()),
                    std::move(p.Content), Div(Attr("class", Borrowed{arrowCls(placement)})));
  // tabindex lets keyboard focus reach the group, which the focus trigger relies on.
  return Span(Attr("class", internal::classes("group relative inline-block", p.Class).borrowed()), Attr("tabindex", "0"),
              std::move(children),
              std::move(bubble));
}

Node HoverTooltip(Node content, std::string_view placement, std::string_view cls, Nodes children) {
  TooltipProps p;
  p.Content = std::move(content);
  p.Trigger = "hover";
  p.Placement = std::string(placement);
  p.Class = std::string(cls);
  return Tooltip(std::move(p), std::move(children));
}

}  // namespace vorn::webui
