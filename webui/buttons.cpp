#include "webui/buttons.hpp"

#include <utility>

#include "webui/general.hpp"
#include "webui/icons.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// buttonClass without copying the props (their handler and strings) on every button.
std::string classOf(const ButtonProps& p) {
  const ClassTable& colors = p.Outline ? btnOutlineColors() : btnColors();
  // Only the Text field counts as text here: children do not change the padding.
  const char* padding = "py-2 px-8";
  if (p.Small) {
    padding = p.Icon.empty() ? "py-1 px-4" : "py-1 px-3";
  } else if (!p.Icon.empty()) {
    padding = p.Text.empty() ? "py-2 px-3" : "py-2 px-5";
  }
  return cx(
      "inline-flex items-center justify-center gap-2 cursor-pointer text-sm font-normal rounded-default transition disabled:opacity-50 disabled:cursor-not-allowed focus-visible:outline-2 focus-visible:outline-current focus-visible:outline-offset-2",
      p.Outline ? "bg-transparent shadow-[inset_0_0_0_1px_currentColor] hover:shadow-[inset_0_0_0_2px_currentColor]" : "",
      lookupOrView(colors, p.Color, "neutral"), padding, p.Class);
}

}  // namespace

std::string buttonClass(ButtonProps p) { return classOf(p); }

Node Button(ButtonProps p, Nodes children) {
  std::vector<Mod> mods;
  mods.reserve(7);
  mods.push_back(Attr("type", pick(p.Type, "button")));
  mods.push_back(Attr("class", classOf(p)));
  if (p.Disabled) mods.push_back(Attr("disabled", "disabled"));
  if (!p.Title.empty()) mods.push_back(Attr("title", std::move(p.Title)));
  // Wired even on a disabled button: the browser itself suppresses clicks on it.
  if (p.OnClick) mods.push_back(On("click", std::move(p.OnClick)));
  if (!p.Icon.empty()) mods.push_back(Icon(p.Icon, iconSize(p.Small), ""));
  if (!p.Text.empty()) mods.push_back(Text(std::move(p.Text)));
  return El("button", std::move(mods), std::move(children));
}

Node SegmentedButtons(std::vector<SegmentedButtonOption> options, std::string_view value,
                      std::function<void(const std::string&)> onChange, bool small,
                      std::string_view cls) {
  std::vector<Mod> mods;
  mods.reserve(1 + options.size());
  mods.push_back(Attr("class", cx("flex items-center gap-0.5 rounded-md bg-neutral-100 p-0.5", cls)));
  for (SegmentedButtonOption& o : options) {
    std::string optionClass = cx(
        "inline-flex items-center justify-center gap-1.5 flex-1 cursor-pointer font-medium transition-colors whitespace-nowrap disabled:opacity-50 disabled:cursor-not-allowed",
        "rounded-default", small ? "py-0.5 px-2 text-xs" : "py-1 px-3 text-sm",
        o.Value == value ? "bg-white text-text-heading shadow-sm" : "text-neutral-500 hover:text-neutral-700");
    std::vector<Mod> b;
    b.reserve(6);
    b.push_back(Attr("type", "button"));
    b.push_back(Attr("title", o.Label));
    // A missing callback is the caller's mistake; the click is then simply ignored.
    b.push_back(On("click", [onChange, v = std::move(o.Value)] {
      if (onChange) onChange(v);
    }));
    b.push_back(Attr("class", std::move(optionClass)));
    if (!o.Icon.empty()) b.push_back(Icon(o.Icon, 12, ""));
    b.push_back(Span(Text(std::move(o.Label))));
    mods.push_back(El("button", std::move(b)));
  }
  return Div(std::move(mods));
}

}  // namespace vorn::webui
