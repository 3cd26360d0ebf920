/*
 * Compares the rendered HTML of the card builders with full golden strings, covering class order,
 * child order and how null children and blank classes are dropped.
 */
#include "webui/cards.hpp"
#include "vdom/render_html.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

TEST(WebuiCards, Golden) {
  struct Case {
    const char* name;
    Node got;
    std::string want;
  };
  // The nodes are built while the table is filled and rendered in the loop below. The caller's
  // class follows the fixed ones; a class of two spaces adds nothing, so "a b" stays without a
  // trailing space.
  const Case cases[] = {
      {"card", Card("", {Text("x"), nullptr}),
       "<div class=\"ui-card bg-white shadow-sm rounded-default w-full p-5 flex-1\">x</div>"},
      {"border card with class", BorderCard("mt-4", {}),
       "<div class=\"border border-neutral-300 rounded-default p-5 w-full mt-4\"></div>"},
      {"header: children, then the rule", CardHeader("", {Text("Title"), vdom::Span(Text("!"))}),
       "<div class=\"text-xl tracking-tight text-black mb-5\">Title<span>!</span>"
       "<hr class=\"text-neutral-200 mt-1 mb-3\"></div>"},
      {"header with class", CardHeader("text-sm", {}),
       "<div class=\"text-xl tracking-tight text-black mb-5 text-sm\"><hr class=\"text-neutral-200 mt-1 mb-3\"></div>"},
      {"blank class dropped", cardDiv("a b", "  ", {Text("c")}), "<div class=\"a b\">c</div>"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderHTML(c.got), c.want) << c.name;
}

}  // namespace
}  // namespace vorn::webui
