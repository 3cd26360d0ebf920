// Accordions: disclosure items with a title bar that toggles a body.
//
// Open or closed is the caller's flag; a click on the title bar reports back through a
// callback so the caller can flip the flag and render again.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "webui/webui.hpp"

namespace vorn::webui {

// Options of AccordionItem.
struct AccordionItemProps {
  bool IsOpen = false;
  bool Disabled = false;          // never opens and ignores clicks
  std::string Title{};            // the title bar's text
  vdom::Func<void()> OnToggle{};  // title bar click; optional
};

// One item of SingleAccordion.
struct AccordionItemData {
  std::string Title{};
  Node Content{};  // the item's body
  bool Disabled = false;
};

// The chevron wrapper's class, rotated when open: the down chevron then points up.
std::string accordionIconCls(bool open);

// An item: the title bar and, when open and enabled, the children as its body.
Node AccordionItem(AccordionItemProps p, Nodes children = {});

// An accordion in which item `openIndex` is open. Clicking the open item calls onChange(-1),
// clicking another enabled item calls onChange(its index); onChange may be empty.
Node SingleAccordion(std::vector<AccordionItemData> items, int64_t openIndex,
                     vdom::Func<void(int64_t)> onChange);

}  // namespace vorn::webui
