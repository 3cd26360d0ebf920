// Icons: a registry of SVG drawings by name, the Icon component that draws one, and the
// loading spinner.
//
// The registry starts with fifteen outline icons on a 24 by 24 grid: "chevron-left",
// "chevron-right", "chevron-down", "chevron-up", "check", "xmark", "x" (the same cross),
// "plus", "minus", "bars", "arrow-right", "external-link", "info", "triangle-exclamation" and
// "circle-check". An application adds its own with RegisterIcon before it renders.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "webui/webui.hpp"

namespace vorn::webui {

// One registered drawing: the svg element's viewBox and its inner markup.
struct iconDef {
  std::string viewBox{};
  std::string content{};
};

// The registry, filled with the start-up icons on first use. Not locked: register icons at
// start-up, before rendering begins.
std::map<std::string, iconDef, std::less<>>& iconRegistry();

// Stores a drawing under `name`, replacing any earlier one.
void RegisterIcon(std::string_view name, std::string_view viewBox, std::string_view content);

// One stroked outline path in the current text colour, width 2, round caps and joins, no fill:
//   <path stroke="currentColor" stroke-width="2" stroke-linecap="round" stroke-linejoin="round" fill="none" d="..."/>
// `d` is inserted unchanged.
std::string strokePath(std::string_view d);

// The icon size for a component's small/normal variant: 14 or 16 pixels.
int64_t iconSize(bool small);

// An svg element drawing the icon `name` at `size` pixels square (16 when size <= 0), with the
// classes "shrink-0" and `cls`. An unregistered name draws nothing in the view box "0 0 24 24".
Node Icon(std::string_view name, int64_t size, std::string_view cls);

// Icon with "inline-block align-middle" added, for icons that sit in running text.
Node IconInline(std::string_view name, int64_t size, std::string_view cls);

// A centred spinning ring, shown while something loads.
Node Loader();

}  // namespace vorn::webui
