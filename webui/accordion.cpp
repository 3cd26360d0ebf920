#include "webui/accordion.hpp"

#include <utility>

#include "webui/icons.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

std::string accordionIconCls(bool open) {
  return open ? "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200 rotate-180"
              : "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200";
}

Node AccordionItem(AccordionItemProps p, Nodes children) {
  std::vector<Mod> trigger;
  trigger.reserve(6);
  trigger.push_back(Attr("type", "button"));
  trigger.push_back(Attr(
      "class",
      "ui-accordion-trigger flex items-center justify-between w-full py-3 px-4 text-left font-medium text-neutral-900 bg-neutral-50 cursor-pointer border-none transition-colors hover:bg-neutral-100 active:bg-neutral-200 focus:outline-hidden disabled:text-neutral-400 disabled:cursor-not-allowed disabled:bg-neutral-50"));
  trigger.push_back(Attr("aria-expanded", p.IsOpen ? "true" : "false"));
  trigger.push_back(On("click", [disabled = p.Disabled, f = std::move(p.OnToggle)] {
    if (!disabled && f) f();
  }));
  trigger.push_back(Span(Attr("class", "ui-accordion-title flex-1"), Text(std::move(p.Title))));
  if (p.Disabled) {
    trigger.push_back(Attr("disabled", "disabled"));
  } else {
    // The open item both switches to the up chevron and rotates it.
    trigger.push_back(Span(Attr("class", accordionIconCls(p.IsOpen)),
                           Icon(p.IsOpen ? "chevron-up" : "chevron-down", 18, "")));
  }
  Mod cls = Attr("class", "ui-accordion-item border-b border-neutral-200 last:border-b-0");
  Node button = El("button", std::move(trigger));
  if (p.IsOpen && !p.Disabled) {
    return Div(std::move(cls), std::move(button),
               Div(Attr("class", "ui-accordion-content px-4 pb-4 text-neutral-700"), std::move(children)));
  }
  return Div(std::move(cls), std::move(button));
}

Node SingleAccordion(std::vector<AccordionItemData> items, int64_t openIndex,
                     std::function<void(int64_t)> onChange) {
  std::vector<Mod> mods;
  mods.reserve(1 + items.size());
  mods.push_back(Attr("class", "ui-accordion border border-neutral-200 rounded-default overflow-hidden"));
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
    mods.push_back(AccordionItem(std::move(p), std::move(body)));
  }
  return Div(std::move(mods));
}

}  // namespace vorn::webui
