// Badges: a small coloured label, plain or clickable.
#pragma once

#include <functional>
#include <string>

#include "webui/webui.hpp"

namespace vorn::webui {

// Options of Badge; the zero value of every field is a valid default.
struct BadgeProps {
  std::string Color{};           // a key of badgeColors; else "neutral"
  bool Pill = false;             // fully rounded ends
  vdom::Func<void()> OnClick{};  // when set the badge is a button with this handler
  bool Disabled = false;         // adds disabled; clickable badges only
  std::string Title{};           // title attribute; omitted when empty
  std::string Class{};           // extra classes, appended last
};

// The class string of a badge.
std::string badgeClass(BadgeProps p);

// A span holding the children, or a button when p.OnClick is set.
Node Badge(BadgeProps p, Nodes children = {});

}  // namespace vorn::webui
