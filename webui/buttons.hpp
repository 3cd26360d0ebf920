// Buttons: the filled or outline button with an optional leading icon, and a segmented button
// group for choosing one of a few values.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "webui/webui.hpp"

namespace vorn::webui {

// Options of Button; the zero value of every field is a valid default.
struct ButtonProps {
  std::string Color{};           // a key of btnColors / btnOutlineColors; else "neutral"
  bool Outline = false;          // outline instead of filled
  bool Small = false;            // smaller padding and a 14-pixel icon
  std::string Icon{};            // registered icon shown before the text
  std::string Text{};            // label text
  std::string Type{};            // the type attribute; empty means "button"
  bool Disabled = false;         // adds disabled (the click handler stays wired)
  std::string Title{};           // title attribute; omitted when empty
  std::string Class{};           // extra classes, appended last
  vdom::Func<void()> OnClick{};  // click handler; none when empty
};

// One choice of SegmentedButtons.
struct SegmentedButtonOption {
  std::string Value{};  // reported to onChange
  std::string Label{};  // visible text and the button's title
  std::string Icon{};   // optional icon name
};

// The class string of a button: base, outline part, colour, padding, then p.Class.
std::string buttonClass(ButtonProps p);

// A button element: icon, then p.Text, then the children.
Node Button(ButtonProps p, Nodes children = {});

// A row of buttons, one per option; each option whose Value equals `value` is shown selected,
// and a click calls onChange with the option's Value (ignored when onChange is empty).
Node SegmentedButtons(std::vector<SegmentedButtonOption> options, std::string_view value,
                      vdom::Func<void(const std::string&)> onChange, bool small,
                      std::string_view cls);

}  // namespace vorn::webui
