#include "webui/buttons.hpp"

#include <utility>

#include "webui/general.hpp"
#include "webui/icons.hpp"
#include "webui/internal/class_text.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;
using internal::none;

namespace {

// buttonClass without copying the props (their handler and strings) on every button.
internal::classText classOf(const ButtonProps& p) {
  const ClassTable& colors = p.Outline ? btnOutlineColors() : btnColors();
  // Only the Text field counts as text here: children do not change the padding.
  const char* padding = "py-2 px-8";
  if (p.Small) {
    padding = p.Icon.empty() ? "py-1 px-4" : "py-1 px-3";
  } else if (!p.Icon.empty()) {
    padding = p.Text.empty() ? "py-2 px-3" : "py-2 px-5";
  }
  return internal::classes(
      "inline-flex items-center justify-center gap-2 cursor-pointer text-sm font-normal rounded-default transition disabled:opacity-50 disabled:cursor-not-allowed focus-visible:outline-2 focus-visible:outline-current focus-visible:outline-offset-2",
      p.Outline ? "bg-transparent shadow-[inset_0_0_0_1px_currentColor] hover:shadow-[inset_0_0_0_2px_currentColor]" : "",
      lookupOrView(colors, p.Color, "neutral"), padding, p.Class);
}

}  // namespace

std::string buttonClass(ButtonProps p) { return classOf(p).str(); }

Node Button(ButtonProps p, Nodes children) {
  // Before the arguments below take the text out of p.
  const internal::classText cls = classOf(p);
  // The click handler is wired even on a disabled button: the browser itself suppresses clicks
  // on it.
  return El("button", Attr("type", pick(p.Type, "button")), Attr("class", cls.borrowed()),
            p.Disabled ? Attr("disabled", "disabled") : none(),
            p.Title.empty() ? none() : Attr("title", std::move(p.Title)),
            p.OnClick ? On("click", std::move(p.OnClick)) : none(),
            p.Icon.empty() ? none() : Mod(Icon(p.Icon, iconSize(p.Small), "")),
            p.Text.empty() ? none() : Mod(Text(std::move(p.Text))), std::move(children));
}

Node SegmentedButtons(std::vector<SegmentedButtonOption> options, std::string_view value,
                      vdom::Func<void(const std::string&)> onChange, bool small,
                      std::string_view cls) {
  Nodes buttons;
  buttons.reserve(options.size());
  for (SegmentedButtonOption& o : options) {
    const internal::classText optionClass = internal::classes(
        "inline-flex items-center justify-center gap-1.5 flex-1 cursor-pointer font-medium transition-colors whitespace-nowrap disabled:opacity-50 disabled:cursor-not-allowed",
        "rounded-default", small ? "py-0.5 px-2 text-xs" : "py-1 px-3 text-sm",
        o.Value == value ? "bg-white text-text-heading shadow-sm" : "text-neutral-500 hover:text-neutral-700");
    // A missing callback is the caller's mistake; the click is then simply ignored.
    Mod click = On("click", [onChange, v = std::move(o.Value)] {
      if (onChange) onChange(v);
    });
    buttons.push_back(El("button", Attr("type", "button"), Attr("title", Borrowed{o.Label}), std::move(click),
                         Attr("class", optionClass.borrowed()), o.Icon.empty() ? Node() : Icon(o.Icon, 12, ""),
                         Span(Text(o.Label))));
  }
  return Div(Attr("class", internal::classes("flex items-center gap-0.5 rounded-md bg-neutral-100 p-0.5", cls).borrowed()),
             std::move(buttons));
}

}  // namespace vorn::webui
