/*
 * Pins the exact markup of alert boxes, one table row per variation of colour, heading and
 * children. The rows cover the fallback to white, the heading that disappears when its text is
 * empty, escaping in the heading, and a null child that leaves no trace between its neighbours.
 */
#include "webui/alerts.hpp"
#include "vdom/render_html.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

TEST(WebuiAlerts, Golden) {
  struct Case {
    const char* name;
    Node got;
    std::string want;
  };
  // With no children the paragraph is still expected, only empty; the heading is the part that may
  // be missing.
  const Case cases[] = {
      {"gray without header", Alert("gray", "", {Text("Body")}),
       "<div class=\"p-4 rounded-default shadow-xs border bg-neutral-50 border-neutral-200\">"
       "<p class=\"text-sm\">Body</p></div>"},
      {"blue with header, nil child skipped", Alert("blue", "Heads up", {Text("a"), nullptr, Text("b")}),
       "<div class=\"p-4 rounded-default shadow-xs border bg-sky-50 border-sky-200\">"
       "<h3 class=\"font-semibold mb-2\">Heads up</h3><p class=\"text-sm\">ab</p></div>"},
      {"unlisted colour is white", Alert("purple", "", {}),
       "<div class=\"p-4 rounded-default shadow-xs border bg-white border-neutral-100\"><p class=\"text-sm\"></p></div>"},
      {"empty colour is white", Alert("", "H&", {}),
       "<div class=\"p-4 rounded-default shadow-xs border bg-white border-neutral-100\">"
       "<h3 class=\"font-semibold mb-2\">H&amp;</h3><p class=\"text-sm\"></p></div>"},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderHTML(c.got), c.want) << c.name;
}

}  // namespace
}  // namespace vorn::webui
