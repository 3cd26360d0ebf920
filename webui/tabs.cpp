/*
 * Builds the tab group as one virtual DOM tree: the options are reduced to a few flags, the flags
 * pick the class strings, a first pass over the items makes the buttons and a second makes the
 * panels. Each pass moves out of an item only what it uses, titles first and contents later, so
 * the second still finds the contents intact. No active tab is stored; a click hands the index to
 * the callback, and the highlight moves when the caller builds again.
 */
#include "webui/tabs.hpp"
#include "webui/internal/class_text.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// An inactive panel never gets the flex classes, even with fill, since "flex" and "hidden" would
// both set its display.
const char* panelClass(bool structured, bool active, bool fill) {
  if (structured) {
    if (!active) return "panel hidden";
    return fill ? "panel flex min-h-0 flex-1 flex-col overflow-hidden" : "panel";
  }
  return active ? "" : "hidden";
}

}  // namespace

Node TabGroup(TabGroupProps p) {
  // A substring match, so a class such as "my-ui-tabs" also counts. The marker changes the strip
  // and the panels, while the root's column layout needs Fill itself.
  const bool structured = p.Fill || p.Class.find("ui-tabs") != std::string::npos;
  const bool pageTabs = p.PageTabs || p.Class.find("page-tabs") != std::string::npos;
  // Must be read before Actions is moved into the strip below. An explicit Stretch wins, even when
  // it is false.
  const bool stretch = p.Stretch ? *p.Stretch : !p.Actions;

  // Fill is tested first, so Fill together with PageTabs gives the root no "page-tabs" class of
  // its own.
  const internal::classText rootClass = internal::classes(p.Fill     ? "ui-tabs flex w-full min-h-0 flex-1 flex-col overflow-hidden"
                                                          : pageTabs ? "w-full page-tabs"
                                                                     : "w-full pb-4",
                                                          p.Class);
  const char* stripClass = structured ? "header overflow-x-auto flex flex-row w-full shrink-0 text-sm"
                                      : "overflow-x-auto flex flex-row w-full text-sm";
  const char* stretchClass = stretch ? "flex-1 justify-center md:flex-initial md:justify-start" : "";

  Nodes strip;
  strip.reserve(p.Items.size() + 1);
  bool anyContent = false;
  for (size_t k = 0; k < p.Items.size(); ++k) {
    const int64_t i = static_cast<int64_t>(k);
    TabItem& item = p.Items[k];
    anyContent = anyContent || item.Content != nullptr;
    const internal::classText tabClass = internal::classes("flex items-center gap-1.5 cursor-pointer py-2 px-4 text-sm font-medium bg-transparent border-0 border-b-2 transition-[color,border-color] duration-150",
                                                           stretchClass,
                                                           i == p.ActiveIndex ? "text-primary border-primary" : "text-text-muted border-neutral-200 hover:text-text-body");
    // The handler outlives this call, so it holds its own callback and index instead of referring
    // to p.
    Mod click = On("click", [f = p.OnTabChange, i] {
      if (f) f(i);
    });
    Node badge;
    if (item.Badge > 0) {
      badge = Span(Attr("class", "inline-flex items-center justify-center min-w-5 h-5 px-1 text-xs font-semibold bg-primary text-white rounded-full"),
                   Text(decimal(item.Badge)));
    }
    strip.push_back(El("button", Attr("type", "button"), Attr("class", tabClass.borrowed()), std::move(click), Text(std::move(item.Title)),
                       std::move(badge)));
  }
  if (p.Actions) {
    strip.push_back(Div(Attr("class", "tab-actions flex-1 self-end border-b-2 border-neutral-200 flex items-center justify-end pb-1"),
                        Div(Attr("class", "flex items-center min-w-0"), std::move(p.Actions))));
  }

  // The strip, then the panels; handed to the root whole, as its Children.
  Nodes root;
  root.reserve(1 + (anyContent ? p.Items.size() : 0));
  root.push_back(Div(Attr("class", stripClass), std::move(strip)));
  if (anyContent) {
    for (size_t k = 0; k < p.Items.size(); ++k) {
      TabItem& item = p.Items[k];
      // Skipped items still advance k, so it stays the item's index: with content only in item 1
      // and ActiveIndex 1, the sole panel is the active one.
      if (!item.Content) continue;
      bool active = static_cast<int64_t>(k) == p.ActiveIndex;
      root.push_back(Div(Attr("class", panelClass(structured, active, p.Fill)), std::move(item.Content)));
    }
  }
  return Div(Attr("class", rootClass.borrowed()), std::move(root));
}

}  // namespace vorn::webui
