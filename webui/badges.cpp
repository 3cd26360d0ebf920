#include "webui/badges.hpp"

#include <utility>

#include "webui/general.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

std::string badgeClass(BadgeProps p) {
  return cx("inline-flex items-center gap-1 text-xs font-semibold py-0.5 px-2 rounded-default whitespace-nowrap",
            p.Pill ? "rounded-full" : "", lookupOr(badgeColors(), p.Color, "neutral"),
            p.OnClick ? "cursor-pointer disabled:opacity-50 disabled:cursor-not-allowed border-0" : "",
            p.Class);
}

Node Badge(BadgeProps p, Nodes children) {
  std::vector<Mod> mods;
  if (p.OnClick) {
    mods.push_back(Attr("type", "button"));
    mods.push_back(Attr("class", badgeClass(p)));
    mods.push_back(On("click", p.OnClick));
    if (p.Disabled) mods.push_back(Attr("disabled", "disabled"));
    if (!p.Title.empty()) mods.push_back(Attr("title", p.Title));
    return El("button", kids(std::move(mods), children));
  }
  // A plain badge cannot be disabled: there is nothing to click.
  mods.push_back(Attr("class", badgeClass(p)));
  if (!p.Title.empty()) mods.push_back(Attr("title", p.Title));
  return Span(kids(std::move(mods), children));
}

}  // namespace vorn::webui
