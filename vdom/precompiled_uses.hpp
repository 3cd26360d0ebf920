// Uses of the vdom templates that nearly every page instantiates: signals of the usual value
// types and the handler types. The client build's precompiled header includes this file, so
// those instantiations, and with the header's code object their code, are made once per build
// tree instead of in the compile of every page that uses them. Nothing calls the function.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vdom/el.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"

namespace vorn::vdom::internal {

inline void precompiledUses() {
  auto count = NewSignal<int64_t>(0);
  count->Set(count->Get());
  auto flag = NewSignal<bool>(false);
  flag->Set(flag->Get());
  auto text = NewSignal<std::string>(std::string());
  text->Set(text->Get());
  std::function<void()> click;
  std::function<void(bool)> toggle;
  std::function<void(const std::string&)> input;
  std::function<Node()> render;
  std::function<std::string()> read;
  // The kit's callbacks and the handlers themselves.
  Func<void()> onClick = [] {};
  Func<void(bool)> onToggle = [](bool) {};
  Func<void(int64_t)> onIndex = [](int64_t) {};
  Func<void(const std::string&)> onText = [](const std::string&) {};
  Handler handler = [](Event&) {};
  Func<void()> copied = onClick;
  std::vector<Mod> mods;
  std::vector<Node> kids;
  char digits[4] = {};
  std::string fromRange(digits, digits + 4);
  (void)(fromRange + ": ");
  (void)(fromRange + fromRange);
  (void)("/" + fromRange);
  (void)El("div", Attr("class", ""), Node());
  (void)Div(Attr("class", ""), Node());
  (void)Span(Attr("class", ""), Node());
}

}  // namespace vorn::vdom::internal
