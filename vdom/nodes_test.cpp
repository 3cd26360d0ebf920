/*
 * Follows references through Nodes as lists are built, grown, copied, moved and handed to El.
 * Reference counts tell a moved node from a shared one, and texts() flattens a list into a string
 * so that order and null entries are compared in one step. The growth test passes one list through
 * a chain of hand-overs, so each step starts from the result of an earlier one.
 */
#include "vdom/nodes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "vdom/el.hpp"
#include "vdom/render_html.hpp"
#include "vdom/tags.hpp"

namespace vorn::vdom {
namespace {

std::string texts(const Nodes& l) {
  std::string s;
  for (const Node& n : l) s += n ? std::string(n->Text.view()) : std::string("-");
  return s;
}

TEST(Nodes, BracedListsMoveTheirNodesInAndLvaluesAreShared) {
  Node kept = Text("k");
  Nodes l{Text("a"), kept, nullptr, Text("b")};
  EXPECT_EQ(texts(l), "ak-b");
  // The temporaries were moved in: the list holds the only reference to each.
  EXPECT_EQ(l[0].use_count(), 1);
  EXPECT_EQ(l[3].use_count(), 1);
  EXPECT_EQ(kept.use_count(), 2);
  l.clear();
  EXPECT_EQ(kept.use_count(), 1);
}

TEST(Nodes, GrowsPastItsInlineRoomAndMovesAndCopiesWhole) {
  // Lists with room in themselves and on the heap, through every way a list changes hands.
  for (int count : {0, 1, 4, 5, 40}) {
    // Up to four nodes stay inline; the fifth push moves the list to a heap block of 8, and 40
    // nodes are reached through 16, 32 and 64.
    Nodes l;
    std::string want;
    for (int i = 0; i < count; ++i) {
      const std::string t(1, static_cast<char>('a' + i % 26));
      l.push_back(Text(t));
      want += t;
    }
    ASSERT_EQ(texts(l), want) << count;
    Nodes copy = l;
    Nodes moved = std::move(l);
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(texts(moved), want) << count;
    EXPECT_EQ(texts(copy), want) << count;
    // One reference is in moved and one in copy; a third would mean l had kept its own.
    if (count > 0) {
      EXPECT_EQ(moved[0].use_count(), 2);
    }
    Nodes assigned{Text("x")};
    assigned = std::move(moved);
    EXPECT_EQ(texts(assigned), want) << count;
    assigned = copy;
    EXPECT_EQ(texts(assigned), want) << count;
    std::vector<Node> v = std::move(assigned);
    EXPECT_EQ(v.size(), static_cast<size_t>(count));
    Nodes back(std::move(v));
    EXPECT_EQ(texts(back), want) << count;
  }
}

TEST(Nodes, ElTakesTheListAsChildrenSkippingAbsentOnes) {
  Nodes kids{Text("a"), nullptr, Span(Text("b"))};
  Node copied = Div(Attr("class", "x"), kids);
  EXPECT_EQ(RenderHTML(copied), "<div class=\"x\">a<span>b</span></div>");
  EXPECT_EQ(kids[0].use_count(), 2);
  Node moved = Div(std::move(kids), Text("c"));
  EXPECT_EQ(RenderHTML(moved), "<div>a<span>b</span>c</div>");
  EXPECT_EQ(moved->Children[0].use_count(), 2);
  EXPECT_EQ(moved->Children[0], copied->Children[0]);
  // Passes whether El empties the list or leaves null entries behind.
  EXPECT_TRUE(kids.empty() || !kids[0]);
}

}  // namespace
}  // namespace vorn::vdom
