/*
 * Compares rendered accordion markup with exact HTML strings and fires click handlers directly on
 * the node tree, so no browser is involved. The shared string constants hold the class lists and
 * opening tags from which the expected markup is assembled, so a styling change in the component
 * has to be mirrored there. Single items are checked first, for markup and then for clicks. The
 * grouped accordion follows, with one item open and then with none.
 */
#include "webui/accordion.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/icons.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// The expected strings list attributes by name, not in the order the component passes them: a
// trigger passes type first, yet it is expected after aria-expanded and class.
const std::string itemOpen = "<div class=\"ui-accordion-item border-b border-neutral-200 last:border-b-0\">";
const std::string trigger =
    "ui-accordion-trigger flex items-center justify-between w-full py-3 px-4 text-left font-medium text-neutral-900 "
    "bg-neutral-50 cursor-pointer border-none transition-colors hover:bg-neutral-100 active:bg-neutral-200 "
    "focus:outline-hidden disabled:text-neutral-400 disabled:cursor-not-allowed disabled:bg-neutral-50";
// The closed state's class; expectations for an open item append " rotate-180" to it.
const std::string iconCls = "ui-accordion-icon text-neutral-500 leading-none transition-transform duration-200";
const std::string svg18 =
    "<svg aria-hidden=\"true\" class=\"shrink-0\" fill=\"currentColor\" height=\"18\" viewBox=\"0 0 24 24\" "
    "width=\"18\" xmlns=\"http://www.w3.org/2000/svg\">";

TEST(WebuiAccordion, IconClass) {
  EXPECT_EQ(accordionIconCls(false), iconCls);
  EXPECT_EQ(accordionIconCls(true), iconCls + " rotate-180");
}

// The open case takes the chevron path from the icon registry while the closed case spells it out.
// A changed icon therefore fails only the closed case, and a wrong icon name for the open state
// still fails the first.
TEST(WebuiAccordion, ItemGolden) {
  struct Case {
    const char* name;
    Node got;
    std::string want;
  };
  const Case cases[] = {
      {"open: down chevron turned up, body", AccordionItem({.IsOpen = true, .Title = "Q"}, {Text("A")}),
       itemOpen + "<button aria-expanded=\"true\" class=\"" + trigger + "\" type=\"button\">"
                                                                        "<span class=\"ui-accordion-title flex-1\">Q</span><span class=\"" +
           iconCls + " rotate-180\">" + svg18 +
           iconRegistry().at("chevron-down").content + "</svg></span></button>"
                                                       "<div class=\"ui-accordion-content px-4 pb-4 text-neutral-700\">A</div></div>"},
      {"closed: down chevron, no body", AccordionItem({.Title = "Q"}, {Text("A")}),
       itemOpen + "<button aria-expanded=\"false\" class=\"" + trigger + "\" type=\"button\">"
                                                                         "<span class=\"ui-accordion-title flex-1\">Q</span><span class=\"" +
           iconCls + "\">" + svg18 +
           "<path stroke=\"currentColor\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
           "fill=\"none\" d=\"m19.5 8.25-7.5 7.5-7.5-7.5\"/></svg></span></button></div>"},
      {"open but disabled: no chevron, no body", AccordionItem({.IsOpen = true, .Disabled = true, .Title = "Q"}, {Text("A")}),
       itemOpen + "<button aria-expanded=\"true\" class=\"" + trigger + "\" disabled=\"disabled\" type=\"button\">"
                                                                        "<span class=\"ui-accordion-title flex-1\">Q</span></button></div>"},
  };
  // The case name is streamed because all cases share this one assertion; a mismatch does not stop
  // the remaining cases.
  for (const Case& c : cases) EXPECT_EQ(RenderHTML(c.got), c.want) << c.name;
}

TEST(WebuiAccordion, ItemToggle) {
  int toggles = 0;
  Node enabled = AccordionItem({.Title = "Q", .OnToggle = [&] { ++toggles; }}, {});
  Node disabled = AccordionItem({.Disabled = true, .Title = "Q", .OnToggle = [&] { ++toggles; }}, {});
  Node none = AccordionItem({.Title = "Q"}, {});
  // Each handler runs once, but only the enabled item with a callback counts: the disabled one
  // returns on its captured flag, and the last one finds its OnToggle empty.
  for (const Node& n : {enabled, disabled, none}) testing::fire(testing::all(n, "button").at(0), "click");
  EXPECT_EQ(toggles, 1);
}

TEST(WebuiAccordion, SingleAccordion) {
  std::vector<int64_t> changes;
  std::vector<AccordionItemData> items = {
      {"Zero", vdom::P(Text("z")), true},
      {"One", vdom::P(Text("o")), false},
      {"Two", vdom::P(Text("t")), false},
  };
  // The items are passed as a copy, so the vector is still filled when the second accordion is
  // built from it below.
  Node n = SingleAccordion(items, 1, [&](int64_t i) { changes.push_back(i); });
  EXPECT_EQ(n->Attrs.at("class"), "ui-accordion border border-neutral-200 rounded-default overflow-hidden");
  // A fatal check, because the next lines index into the children.
  ASSERT_EQ(n->Children.size(), 3u);
  EXPECT_EQ(RenderHTML(n->Children[1]),
            itemOpen + "<button aria-expanded=\"true\" class=\"" + trigger +
                "\" type=\"button\">"
                "<span class=\"ui-accordion-title flex-1\">One</span><span class=\"" +
                iconCls + " rotate-180\">" + svg18 +
                iconRegistry().at("chevron-down").content +
                "</svg></span></button>"
                "<div class=\"ui-accordion-content px-4 pb-4 text-neutral-700\"><p>o</p></div></div>");

  auto buttons = testing::all(n, "button");
  ASSERT_EQ(buttons.size(), 3u);
  testing::fire(buttons[1], "click");  // the open one closes
  testing::fire(buttons[2], "click");  // another one opens
  testing::fire(buttons[0], "click");  // disabled: nothing
  // Item 1 is open, so its handler was built with -1, while item 2's was built with its own index.
  // The values are fixed when the tree is built: firing the first click does not close item 1 in
  // this tree or alter what the second reports.
  EXPECT_EQ(changes, (std::vector<int64_t>{-1, 2}));

  // No open item for an index that matches none; no callback is harmless.
  Node closed = SingleAccordion(items, -1, nullptr);
  // Indexes start at 0, so -1 matches no item. Items 1 and 2 are enabled, so their clicks get as
  // far as the empty-callback check.
  for (const Node& b : testing::all(closed, "button")) {
    EXPECT_EQ(b->Attrs.at("aria-expanded"), "false");
    testing::fire(b, "click");
  }
  // The item contents are the only paragraphs, so finding none shows that every body was left out.
  EXPECT_EQ(testing::all(closed, "p").size(), 0u);
}

}  // namespace
}  // namespace vorn::webui
