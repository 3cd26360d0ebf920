/*
 * Checks the nodes that El, its tag shortcuts and Text build, through their fields and through the
 * markup RenderHTML gives. Modifiers and children are passed both as direct arguments and as
 * run-time lists. Handlers are looked up by name in Events and called directly with a hand-made
 * event, whose state is then inspected.
 */
#include "vdom/el.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "vdom/tags.hpp"

namespace vorn::vdom {
namespace {

// An event as a runtime would deliver it: a value, and a record of PreventDefault.
struct testEvent final : Event {
  std::string value;
  bool prevented = false;
  void PreventDefault() override { prevented = true; }
  std::string Value() const override { return value; }
};

TEST(El, RunTimeListsOfModifiersAndNodes) {
  std::vector<Mod> mods{Attr("class", "x"), Text("t"), nullptr, Raw("")};
  // A list passed by reference is left intact, so it can build several elements.
  Node a = Div(mods);
  Node b = Span(mods);
  EXPECT_EQ(RenderHTML(a), "<div class=\"x\">t</div>");
  EXPECT_EQ(RenderHTML(b), "<span class=\"x\">t</span>");
  EXPECT_EQ(a->Children.size(), 1u);
  EXPECT_EQ(a->Children[0], b->Children[0]) << "node modifiers share the child, not copy it";

  std::vector<Node> kids{Text("1"), nullptr, Text("2")};
  // The table is kept sorted by key, so class is written before start although it is applied
  // later.
  Node c = El("ol", Attr("start", "3"), kids, std::vector<Mod>{Attr("class", "k"), Text("3")});
  EXPECT_EQ(RenderHTML(c), "<ol class=\"k\" start=\"3\">123</ol>");
  // Room is reserved for every entry of kids, the null included, but applyArg skips the null: two
  // children from kids plus one from the modifier list.
  EXPECT_EQ(c->Children.size(), 3u);
}

TEST(El, ConstructedNodeShape) {
  Node t = Text("hi");
  EXPECT_TRUE(t->Tag.empty());
  EXPECT_EQ(t->Text, "hi");
  EXPECT_TRUE(t->Attrs.empty() && t->Props.empty() && t->Events.empty() && t->Children.empty());
  EXPECT_EQ(t->Runtime, nullptr);

  Node e = El("svg", Attr("a", "1"), Prop("p", "2"));
  EXPECT_EQ(e->Tag, "svg");
  EXPECT_TRUE(e->Text.empty() && e->HTML.empty() && e->Children.empty());
  EXPECT_EQ(e->Attrs.at("a"), "1");
  EXPECT_EQ(e->Props.at("p"), "2");
  EXPECT_EQ(e->Runtime, nullptr);
}

TEST(El, EventHandlersShareOneSlotPerName) {
  std::vector<std::string> calls;
  Node n = El("input",
              On("click", [&] { calls.push_back("first click"); }),
              On("click", [&] { calls.push_back("second click"); }),
              OnEvent("input", [&](Event& e) { calls.push_back("input " + e.Value()); }),
              OnEvent("submit", [&](Event& e) { e.PreventDefault(); }),
              OnEvent("change", [&](Event&) { calls.push_back("change event"); }),
              On("change", [&] { calls.push_back("change plain"); }),
              On("blur", nullptr), OnEvent("focus", nullptr));
  // Eight handlers under six names: the second click and the second change each replace the
  // earlier one, and the null handlers still take a slot.
  ASSERT_EQ(n->Events.size(), 6u);
  EXPECT_EQ(RenderHTML(n), "<input>") << "handlers never appear in markup";

  testEvent ev;
  ev.value = "abc";
  n->Events.at("click")(ev);
  n->Events.at("input")(ev);
  n->Events.at("change")(ev);
  // Must come before the submit call, which sets the flag on this same event.
  EXPECT_FALSE(ev.prevented) << "On ignores the event it is given";
  n->Events.at("submit")(ev);
  EXPECT_TRUE(ev.prevented);
  // Calling an empty Handler throws or aborts, so these slots must hold a target that does
  // nothing.
  n->Events.at("blur")(ev);  // empty callbacks are safe to call
  n->Events.at("focus")(ev);
  EXPECT_EQ(calls, (std::vector<std::string>{"second click", "input abc", "change plain"}));
}

}  // namespace
}  // namespace vorn::vdom
