#include "webui/toggleswitch.hpp"

#include <string>
#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

Node ToggleSwitch(bool checked, std::function<void(bool)> onChange, std::string_view label,
                  std::string_view description, bool disabled, std::string_view cls) {
  // The new position is the opposite of the one this tree was built with; the caller renders
  // again with it.
  std::function<void()> toggle = [onChange, checked, disabled] {
    if (disabled || !onChange) return;
    onChange(!checked);
  };

  std::vector<Mod> button;
  button.push_back(Attr("type", "button"));
  button.push_back(Attr("role", "switch"));
  button.push_back(Attr("aria-checked", checked ? "true" : "false"));
  button.push_back(Attr("class", cx("relative inline-flex h-5 w-9 shrink-0 items-center rounded-full transition-colors focus-visible:outline-2 focus-visible:outline-primary focus-visible:outline-offset-2 disabled:cursor-not-allowed disabled:opacity-50",
                                    checked ? "bg-primary" : "bg-neutral-300")));
  button.push_back(On("click", toggle));
  if (disabled) button.push_back(Attr("disabled", "disabled"));
  button.push_back(Span(Attr("class", cx("inline-block h-4 w-4 transform rounded-full bg-white shadow-sm transition-transform",
                                         checked ? "translate-x-[18px]" : "translate-x-0.5"))));

  std::vector<Mod> root;
  root.push_back(Attr("class", cx("flex items-center gap-2", cls)));
  root.push_back(El("button", std::move(button)));
  if (!label.empty() || !description.empty()) {
    std::vector<Mod> column;
    column.push_back(Attr("class", "flex flex-col leading-tight"));
    if (!label.empty()) {
      column.push_back(Span(Attr("class", cx("text-sm select-none", disabled ? "text-neutral-400" : "text-neutral-800")),
                            On("click", toggle), Text(std::string(label))));
    }
    if (!description.empty()) {
      column.push_back(Span(Attr("class", "text-xs text-neutral-500"), Text(std::string(description))));
    }
    root.push_back(Div(std::move(column)));
  }
  return Div(std::move(root));
}

}  // namespace vorn::webui
