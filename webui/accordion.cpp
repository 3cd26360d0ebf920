#include "webui/accordion.hpp"

#include <utility>

#include "webui/icons.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;
using internal::none;

namespace {

const char* iconClass(bool open) {
  return open ? "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200 rotate-180"
              : "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200";
}

// An item with its click handler already made: SingleAccordion's handler calls the accordion's
// callback directly instead of through an OnToggle of its own, which would be one callback
// wrapped in another (too large to keep inline, so a heap block per item).
Node item(bool isOpen, bool disabled, std::string title, Mod click, Nodes children) {
  const bool open = isOpen && !disabled;
  // Every item draws the down chevron, and the open one turns it half a turn to point up. An
  // up chevron that is also turned would point down again, like a closed item's. Keeping one
  // icon also lets the wrapper's transition animate the turn when the item opens or closes.
  // A disabled item shows no chevron.
  Node chevron = disabled ? Node() : Span(Attr("class", Borrowed{iconClass(isOpen)}), Icon("chevron-down", 18, ""));
  Node trigger = El(
      "button", Attr("type", "button"),
      Attr("class",
           "ui-accordion-trigger flex items-center justify-between w-full py-3 px-4 text-left font-medium text-neutral-900 bg-neutral-50 cursor-pointer border-none transition-colors hover:bg-neutral-100 active:bg-neutral-200 focus:outline-hidden disabled:text-neutral-400 disabled:cursor-not-allowed disabled:bg-neutral-50"),
      Attr("aria-expanded", isOpen ? "true" : "false"), std::move(click),
      Span(Attr("class", "ui-accordion-title flex-1"), Text(std::move(title))),
      disabled ? Attr("disabled", "disabled") : none(), std::move(chevron));
  return Div(Attr("class", "ui-accordion-item border-b border-neutral-200 last:border-b-0"), std::move(trigger),
             open ? Div(Attr("class", "ui-accordion-content px-4 pb-4 text-neutral-700"), std::move(children)) : Node());
}

}  // namespace

std::string accordionIconCls(bool open) { return iconClass(open); }

Node AccordionItem(AccordionItemProps p, Nodes children) {
  Mod click = On("click", [disabled = p.Disabled, f = std::move(p.OnToggle)] {
    if (!disabled && f) f();
  });
  return item(p.IsOpen, p.Disabled, std::move(p.Title), std::move(click), std::move(children));
}

Node SingleAccordion(std::vector<AccordionItemData> items, int64_t openIndex,
                     vdom::Func<void(int64_t)> onChange) {
  Nodes list;
  list.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    const int64_t i = static_cast<int64_t>(k);
    const bool disabled = items[k].Disabled;
    // What AccordionItem's own handler does for an OnToggle that reports this item.
    Mod click = On("click", [onChange, next = i == openIndex ? -1 : i, disabled] {
      if (!disabled && onChange) onChange(next);
    });
    Nodes body;
    body.push_back(std::move(items[k].Content));
    list.push_back(item(i == openIndex, disabled, std::move(items[k].Title), std::move(click), std::move(body)));
  }
  return Div(Attr("class", "ui-accordion border border-neutral-200 rounded-default overflow-hidden"), std::move(list));
}

}  // namespace vorn::webui
