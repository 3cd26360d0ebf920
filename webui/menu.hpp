// Dropdown menus: a positioning wrapper, a trigger, a panel shown while the caller's flag is set,
// items and dividers. Nothing measures or positions at run time: the panel takes constant
// position classes relative to the wrapper.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "webui/general.hpp"
#include "webui/webui.hpp"

namespace vorn::webui {

// Options of MenuItem.
struct MenuItemProps {
  std::string Icon{};            // optional icon before the label
  bool Disabled = false;         // adds disabled and drops the click handler
  vdom::Func<void()> OnClick{};  // optional
  std::string Class{};           // extra classes
};

// The positioning context for the panel, holding trigger and content.
Node Menu(std::string_view cls, Nodes children = {});

// A div with class `cls` (written as given, even when empty) that calls onToggle on click.
Node MenuTrigger(vdom::Func<void()> onToggle, std::string_view cls, Nodes children = {});

// The panel at `placement` (unknown placements fall back to "bottom-start"), or nullptr when
// not open.
Node MenuContent(bool open, const MenuPlacement& placement, std::string_view cls, Nodes children = {});

// A menu entry button.
Node MenuItem(MenuItemProps p, Nodes children = {});

// A horizontal rule between groups of items.
Node MenuDivider(std::string_view cls);

}  // namespace vorn::webui
