#include "webui/menu.hpp"

#include <utility>

#include "webui/icons.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

Node Menu(std::string_view cls, Nodes children) {
  return Div(Attr("class", cx("relative inline-block", cls)), std::move(children));
}

Node MenuTrigger(std::function<void()> onToggle, std::string_view cls, Nodes children) {
  if (!onToggle) return Div(Attr("class", std::string(cls)), Attr("aria-haspopup", "menu"), std::move(children));
  return Div(Attr("class", std::string(cls)), Attr("aria-haspopup", "menu"), On("click", std::move(onToggle)),
             std::move(children));
}

Node MenuContent(bool open, const MenuPlacement& placement, std::string_view cls, Nodes children) {
  if (!open) return nullptr;
  return Div(Attr("class", cx("absolute z-50", lookupOrView(menuPlacementClasses(), placement, "bottom-start"),
                              "bg-white rounded-default shadow-lg border border-neutral-200 p-1.5 min-w-48 max-h-96 overflow-y-auto",
                              cls)),
             Attr("role", "menu"), std::move(children));
}

Node MenuItem(MenuItemProps p, Nodes children) {
  std::vector<Mod> mods;
  mods.reserve(5);
  mods.push_back(Attr("type", "button"));
  mods.push_back(Attr("role", "menuitem"));
  mods.push_back(Attr("class", cx("flex items-center gap-2 w-full py-1.5 px-2 rounded-default text-sm text-left text-neutral-700 bg-transparent border-0 cursor-pointer hover:bg-neutral-100 hover:text-neutral-900 focus:bg-neutral-100 focus:outline-hidden disabled:opacity-50 disabled:cursor-not-allowed",
                                  p.Class)));
  if (p.Disabled) {
    mods.push_back(Attr("disabled", "disabled"));
  } else if (p.OnClick) {
    mods.push_back(On("click", std::move(p.OnClick)));
  }
  if (!p.Icon.empty()) mods.push_back(Icon(p.Icon, 16, "shrink-0"));
  return El("button", std::move(mods), std::move(children));
}

Node MenuDivider(std::string_view cls) {
  return El("hr", Attr("class", cx("my-1 -mx-1.5 border-0 border-t border-neutral-200", cls)), Attr("role", "separator"));
}

}  // namespace vorn::webui
