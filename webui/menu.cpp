/*
 * Builds the parts of a dropdown as plain functions of their arguments, keeping no state between
 * calls. A click on the trigger runs the caller's onToggle, and the panel appears when the caller
 * builds again with open set to true. Joined class lists live in temporaries that last until the
 * enclosing element is built.
 */
#include "webui/menu.hpp"

#include <utility>

#include "webui/icons.hpp"
#include "webui/internal/class_text.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;
using internal::none;

Node Menu(std::string_view cls, Nodes children) {
  return Div(Attr("class", internal::classes("relative inline-block", cls).borrowed()), std::move(children));
}

Node MenuTrigger(vdom::Func<void()> onToggle, std::string_view cls, Nodes children) {
  // The class is passed on without joining, so padding survives: " x " stays " x ".
  return Div(Attr("class", Borrowed{cls}), Attr("aria-haspopup", "menu"),
             onToggle ? On("click", std::move(onToggle)) : none(), std::move(children));
}

Node MenuContent(bool open, const MenuPlacement& placement, std::string_view cls, Nodes children) {
  // The null node adds nothing to its parent, so a closed menu leaves no hidden panel behind.
  if (!open) return nullptr;
  return Div(Attr("class", internal::classes("absolute z-50", lookupOrView(menuPlacementClasses(), placement, "bottom-start"),
                                             "bg-white rounded-default shadow-lg border border-neutral-200 p-1.5 min-w-48 max-h-96 overflow-y-auto",
                                             cls)
                               .borrowed()),
             Attr("role", "menu"), std::move(children));
}

Node MenuItem(MenuItemProps p, Nodes children) {
  // Disabled is tested first, so a disabled item gets no listener even when OnClick is set.
  Mod state = p.Disabled  ? Attr("disabled", "disabled")
              : p.OnClick ? On("click", std::move(p.OnClick))
                          : none();
  // Icon adds its own "shrink-0", so the class appears twice on the svg. An empty icon name gives
  // a null node, which renders nothing.
  return El("button", Attr("type", "button"), Attr("role", "menuitem"),
            Attr("class", internal::classes("flex items-center gap-2 w-full py-1.5 px-2 rounded-default text-sm text-left text-neutral-700 bg-transparent border-0 cursor-pointer hover:bg-neutral-100 hover:text-neutral-900 focus:bg-neutral-100 focus:outline-hidden disabled:opacity-50 disabled:cursor-not-allowed",
                                            p.Class)
                              .borrowed()),
            std::move(state), p.Icon.empty() ? Node() : Icon(p.Icon, 16, "shrink-0"), std::move(children));
}

Node MenuDivider(std::string_view cls) {
  return El("hr", Attr("class", internal::classes("my-1 -mx-1.5 border-0 border-t border-neutral-200", cls).borrowed()),
            Attr("role", "separator"));
}

}  // namespace vorn::webui
