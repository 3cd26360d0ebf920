#include "webui/badges.hpp"

#include <utility>

#include "webui/general.hpp"
#include "webui/internal/class_text.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;
using internal::none;

namespace {

// badgeClass without copying the props (their handler and strings) on every badge.
internal::classText classOf(const BadgeProps& p) {
  return internal::classes("inline-flex items-center gap-1 text-xs font-semibold py-0.5 px-2 rounded-default whitespace-nowrap",
                           p.Pill ? "rounded-full" : "", lookupOrView(badgeColors(), p.Color, "neutral"),
                           p.OnClick ? "cursor-pointer disabled:opacity-50 disabled:cursor-not-allowed border-0" : "",
                           p.Class);
}

}  // namespace

std::string badgeClass(BadgeProps p) { return classOf(p).str(); }

Node Badge(BadgeProps p, Nodes children) {
  const internal::classText cls = classOf(p);
  Mod title = p.Title.empty() ? none() : Attr("title", std::move(p.Title));
  if (p.OnClick) {
    return El("button", Attr("type", "button"), Attr("class", cls.borrowed()), On("click", std::move(p.OnClick)),
              p.Disabled ? Attr("disabled", "disabled") : none(), std::move(title), std::move(children));
  }
  // A plain badge cannot be disabled: there is nothing to click.
  return Span(Attr("class", cls.borrowed()), std::move(title), std::move(children));
}

}  // namespace vorn::webui
