/*
 * Renders one sample tree and checks both halves of the result: the wire tree by comparing whole
 * records, and the handler table by calling handlers and reading what they logged. The handlers
 * hold a reference to the log, so it must outlive every tree and table built from it.
 */
#include "rsc/render_ids.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rsc/server_event.hpp"
#include "vdom/el.hpp"

namespace {

using namespace vorn::vdom;
using vorn::rsc::SNode;

struct Clicks {
  std::vector<std::string> log;
};

// div.x
//   "hello"
//   button(click) "a"                      -> 1
//   span > button(click) "b"               -> 2
//   input(input, change; prop value)       -> 3
//   div(raw, click) > button(click)        -> 4; its child is neither converted nor numbered
//   button(click) "c"                      -> 5
Node tree(Clicks& c) {
  // The label is captured by value because the handler runs long after this call's parameter is
  // gone; only the log is shared by reference.
  auto record = [&c](std::string what) { return [&c, what] { c.log.push_back(what); }; };
  return El("div", Attr("class", "x"), Text("hello"), El("button", On("click", record("a")), Text("a")),
            El("span", El("button", On("click", record("b")), Text("b"))),
            El("input", Attr("type", "text"), Prop("value", "typed"),
               OnEvent("input", [&c](Event& e) { c.log.push_back("input " + e.Value()); }),
               OnEvent("change", [&c](Event& e) { c.log.push_back("change " + e.Value()); })),
            El("div", Raw("<svg></svg>"), On("click", record("raw")), El("button", On("click", record("hidden")))),
            nullptr, El("button", On("click", record("c")), Text("c")));
}

SNode text(std::string t) { return SNode{.Text = std::move(t)}; }

TEST(RenderIDs, NumbersHandlerNodesInPreOrderAndConvertsTheRest) {
  Clicks c;
  auto r = vorn::rsc::renderIDs(tree(c));
  // The "value" property and the null child have no counterpart here, and node 3 lists "change"
  // before "input" although the tree adds them the other way round.
  SNode want{
      .Tag = "div",
      .Attrs = {{"class", "x"}},
      .Kids = {
          text("hello"),
          SNode{.ID = 1, .Tag = "button", .Events = {"click"}, .Kids = {text("a")}},
          SNode{.Tag = "span", .Kids = {SNode{.ID = 2, .Tag = "button", .Events = {"click"}, .Kids = {text("b")}}}},
          SNode{.ID = 3, .Tag = "input", .Attrs = {{"type", "text"}}, .Events = {"change", "input"}},
          SNode{.ID = 4, .Tag = "div", .HTML = "<svg></svg>", .Events = {"click"}},
          SNode{.ID = 5, .Tag = "button", .Events = {"click"}, .Kids = {text("c")}},
      }};
  EXPECT_EQ(r.root, want);

  ASSERT_EQ(r.handlers.size(), 5u);
  // Each number leads to its own node's handlers.
  struct Call {
    int64_t id;
    std::string event;
  };
  // Node 1 is called last, so the log order proves that handlers are found by number and not by
  // position; at() throws if a number or event name is absent.
  for (Call call : {Call{2, "click"}, Call{3, "change"}, Call{3, "input"}, Call{4, "click"}, Call{5, "click"}, Call{1, "click"}}) {
    vorn::rsc::serverEvent ev("v");
    r.handlers.at(call.id).at(call.event)(ev);
  }
  EXPECT_EQ(c.log, (std::vector<std::string>{"b", "change v", "input v", "raw", "c", "a"}));
}

TEST(RenderIDs, SameTreeNumbersAlikeAndAbsentRootIsEmpty) {
  Clicks c;
  // Two separately built trees can compare equal because the wire form keeps event names, not the
  // closures.
  EXPECT_EQ(vorn::rsc::renderIDs(tree(c)).root, vorn::rsc::renderIDs(tree(c)).root);
  auto none = vorn::rsc::renderIDs(nullptr);
  EXPECT_EQ(none.root, SNode{});
  EXPECT_TRUE(none.handlers.empty());
}

}  // namespace
