#include "webui/accordion.hpp"

#include <utility>

#include "webui/icons.hpp"
#include "webui/internal/optional_mod.hpp"

namespace vorn::webui {

using namespace vorn::vdom;
using internal::none;

std::string accordionIconCls(bool open) {
  return open ? "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200 rotate-180"
              : "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200";
}

Node AccordionItem(AccordionItemProps p, Nodes children) {
  const bool open = p.IsOpen && !p.Disabled;
  Mod click = On("click", [disabled = p.Disabled, f = std::move(p.OnToggle)] {
    if (!disabled && f) f();
  });
  // Every item draws the down chevron, and the open one turns it half a turn to point up. An
  // up chevron that is also turned would point down again, like a closed item's. Keeping one
  // icon also lets the wrapper's transition animate the turn when the item opens or closes.
  // A disabled item shows no chevron.
  Node chevron = p.Disabled ? Node() : Span(Attr("class", accordionIconCls(p.IsOpen)), Icon("chevron-down", 18, ""));
  Node trigger = El(
      "button", Attr("type", "button"),
      Attr("class",
           "ui-accordion-trigger flex items-center justify-between w-full py-3 px-4 text-left font-medium text-neutral-900 bg-neutral-50 cursor-pointer border-none transition-colors hover:bg-neutral-100 active:bg-neutral-200 focus:outline-hidden disabled:text-neutral-400 disabled:cursor-not-allowed disabled:bg-neutral-50"),
      Attr("aria-expanded", p.IsOpen ? "true" : "false"), std::move(click),
      Span(Attr("class", "ui-accordion-title flex-1"), Text(std::move(p.Title))),
      p.Disabled ? Attr("disabled", "disabled") : none(), std::move(chevron));
  return Div(Attr("class", "ui-accordion-item border-b border-neutral-200 last:border-b-0"), std::move(trigger),
             open ? Div(Attr("class", "ui-accordion-content px-4 pb-4 text-neutral-700"), std::move(children)) : Node());
}

Node SingleAccordion(std::vector<AccordionItemData> items, int64_t openIndex,
                     std::function<void(int64_t)> onChange) {
  Nodes list;
  list.reserve(items.size());
  for (size_t k = 0; k < items.size(); ++k) {
    const int64_t i = static_cast<int64_t>(k);
    AccordionItemProps p;
    p.IsOpen = i == openIndex;
    p.Disabled = items[k].Disabled;
    p.Title = std::move(items[k].Title);
    p.OnToggle = [onChange, i, openIndex] {
      if (!onChange) return;
      onChange(i == openIndex ? -1 : i);
    };
    Nodes body;
    body.push_back(std::move(items[k].Content));
    list.push_back(AccordionItem(std::move(p), std::move(body)));
  }
  return Div(Attr("class", "ui-accordion border border-neutral-200 rounded-default overflow-hidden"), std::move(list));
}

}  // namespace vorn::webui
