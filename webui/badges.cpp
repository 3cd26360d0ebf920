#include "webui/badges.hpp"

#include <utility>

#include "webui/general.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// badgeClass without copying the props (their handler and strings) on every badge.
std::string classOf(const BadgeProps& p) {
  return cx("inline-flex items-center gap-1 text-xs font-semibold py-0.5 px-2 rounded-default whitespace-nowrap",
            p.Pill ? "rounded-full" : "", lookupOrView(badgeColors(), p.Color, "neutral"),
            p.OnClick ? "cursor-pointer disabled:opacity-50 disabled:cursor-not-allowed border-0" : "",
            p.Class);
}

}  // namespace

std::string badgeClass(BadgeProps p) { return classOf(p); }

Node Badge(BadgeProps p, Nodes children) {
  if (p.OnClick) {
    std::vector<Mod> mods;
    mods.reserve(5);
    mods.push_back(Attr("type", "button"));
    mods.push_back(Attr("class", classOf(p)));
    mods.push_back(On("click", std::move(p.OnClick)));
    if (p.Disabled) mods.push_back(Attr("disabled", "disabled"));
    if (!p.Title.empty()) mods.push_back(Attr("title", std::move(p.Title)));
    return El("button", std::move(mods), std::move(children));
  }
  // A plain badge cannot be disabled: there is nothing to click.
  if (p.Title.empty()) return Span(Attr("class", classOf(p)), std::move(children));
  return Span(Attr("class", classOf(p)), Attr("title", std::move(p.Title)), std::move(children));
}

}  // namespace vorn::webui
