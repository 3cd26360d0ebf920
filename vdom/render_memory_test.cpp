// Nodes live in the render memory of the thread that built them; these tests hold that memory
// to its ownership rules: a node kept past its render (while the thread renders and drops many
// more trees in the same memory), values read out of a node and outliving it, children and
// entries added to a finished node (on its own and on another thread), and trees dropped on a
// thread other than the one that built them while that one goes on building.
#include "vdom/internal/render_memory.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "vdom/el.hpp"
#include "vdom/render_html.hpp"
#include "vdom/tags.hpp"

namespace vorn::vdom {
namespace {

// A tree whose strings are all built at run time, so that every byte of its markup comes from
// render memory; `i` varies lengths so that reused memory always held something else before.
Node page(int i) {
  std::vector<Node> items;
  for (int k = 0; k < 40; ++k) {
    items.push_back(Li(Attr("class", std::string(static_cast<size_t>((i + k) % 30), 'c') + std::to_string(k)),
                       Prop("value", std::to_string(i * k)), On("click", [] {}),
                       Text("item " + std::to_string(i) + "/" + std::to_string(k))));
  }
  return Div(Attr("id", "p" + std::to_string(i)), Ul(items));
}

std::string want(int i) {
  std::string s = "<div id=\"p" + std::to_string(i) + "\"><ul>";
  for (int k = 0; k < 40; ++k) {
    s += "<li class=\"" + std::string(static_cast<size_t>((i + k) % 30), 'c') + std::to_string(k) + "\" value=\"" +
         std::to_string(i * k) + "\">item " + std::to_string(i) + "/" + std::to_string(k) + "</li>";
  }
  return s + "</ul></div>";
}

TEST(VdomRenderMemory, NodeKeptPastItsRenderSurvivesLaterRenders) {
  Node kept = page(1);
  Node keptChild = kept->Children[0]->Children[3];
  // Far more than one render memory holds: the kept tree's memory is retired, not reused, and
  // every later tree starts its memory over once the one before it is gone.
  for (int i = 0; i < 400; ++i) {
    Node t = page(i + 2);
    ASSERT_EQ(RenderHTML(t), want(i + 2));
  }
  EXPECT_EQ(RenderHTML(kept), want(1));
  kept.reset();
  // Only the child's reference is left: its strings are still its own.
  EXPECT_EQ(RenderHTML(keptChild), "<li class=\"cccc3\" value=\"3\">item 1/3</li>");
  EXPECT_EQ(keptChild.use_count(), 1);
}

TEST(VdomRenderMemory, ValuesTakenOutOfANodeOutliveIt) {
  std::string cls;
  Str tag;
  Str text;
  {
    Node n = Div(Attr("class", std::string("a-class-longer-than-any-short-string")), Text("words"));
    cls = n->Attrs.at("class");
    tag = n->Tag;
    text = n->Children[0]->Text;
  }
  // The memory the node used is now reused by another tree.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(RenderHTML(page(i)), want(i));
  EXPECT_EQ(cls, "a-class-longer-than-any-short-string");
  EXPECT_EQ(tag, "div");
  EXPECT_EQ(text, "words");
}

TEST(VdomRenderMemory, BorrowedTextIsCopiedIntoTheNode) {
  // Borrowed text is read where it is only while El applies it: the node holds its own copy.
  std::string cls = "a-class-longer-than-any-short-string";
  std::string markup = "<i>raw markup, also longer than a short string</i>";
  Node n = Div(Attr("class", Borrowed{cls}), Prop("value", Borrowed{cls}), Raw(Borrowed{markup}));
  cls.assign(cls.size(), 'x');
  markup = std::string();
  std::string().swap(cls);
  EXPECT_EQ(RenderHTML(n),
            "<div class=\"a-class-longer-than-any-short-string\" value=\"a-class-longer-than-any-short-string\">"
            "<i>raw markup, also longer than a short string</i></div>");
}

TEST(VdomRenderMemory, FinishedNodesTakeNewChildrenAndEntries) {
  Node n = Ul(Attr("class", "list"), Li(Text("one")));
  n->Children.push_back(Li(Text("two")));
  for (int i = 0; i < 20; ++i) n->Children.push_back(Li(Text(std::to_string(i))));
  n->Attrs["id"] = "x";
  n->Attrs["class"] = "changed";
  n->Props.insert_or_assign("value", std::string(100, 'v'));
  n->Text = "never written";
  n->Events["click"] = [](Event&) {};
  std::string items = "<li>one</li><li>two</li>";
  for (int i = 0; i < 20; ++i) items += "<li>" + std::to_string(i) + "</li>";
  const std::string expected = "<ul class=\"changed\" id=\"x\" value=\"" + std::string(100, 'v') + "\">" + items + "</ul>";
  EXPECT_EQ(RenderHTML(n), expected);

  // The same on a thread other than the builder's, while the builder goes on building.
  Node other = page(3);
  std::thread t([&other] {
    other->Children[0]->Children.push_back(Li(Text("appended elsewhere")));
    other->Attrs["data-x"] = std::string(50, 'x');
  });
  for (int i = 0; i < 50; ++i) ASSERT_EQ(RenderHTML(page(i)), want(i));
  t.join();
  std::string w = want(3);
  w.insert(std::string("<div").size(), " data-x=\"" + std::string(50, 'x') + "\"");
  w.insert(w.rfind("</ul>"), "<li>appended elsewhere</li>");
  EXPECT_EQ(RenderHTML(other), w);
  EXPECT_EQ(RenderHTML(n), expected);
}

TEST(VdomRenderMemory, TreesDroppedOnOtherThreadsWhileTheBuilderBuilds) {
  constexpr int rounds = 200;
  std::vector<Node> handed(rounds);
  std::atomic<int> ready{0};
  std::string failures;
  std::thread dropper([&] {
    for (int i = 0; i < rounds; ++i) {
      while (ready.load(std::memory_order_acquire) <= i) std::this_thread::yield();
      Node t = std::move(handed[static_cast<size_t>(i)]);
      if (RenderHTML(t) != want(i)) failures += "tree " + std::to_string(i) + " differs; ";
      // Dropped here, while the builder has moved on to later trees in the same memory.
    }
  });
  for (int i = 0; i < rounds; ++i) {
    handed[static_cast<size_t>(i)] = page(i);
    ready.store(i + 1, std::memory_order_release);
    Node mine = page(rounds + i);
    if (RenderHTML(mine) != want(rounds + i)) failures += "own tree " + std::to_string(i) + " differs; ";
  }
  dropper.join();
  EXPECT_EQ(failures, "");
}

TEST(VdomRenderMemory, ChildrenSharedAcrossTreesOfDifferentRenders) {
  Node shared = Span(Attr("class", std::string("shared-child-class")));
  std::vector<Node> trees;
  for (int i = 0; i < 100; ++i) trees.push_back(Div(shared, page(i)));
  EXPECT_EQ(shared.use_count(), 101);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(RenderHTML(trees[static_cast<size_t>(i)]), "<div><span class=\"shared-child-class\"></span>" + want(i) + "</div>");
  trees.clear();
  EXPECT_EQ(shared.use_count(), 1);
  EXPECT_EQ(RenderHTML(shared), "<span class=\"shared-child-class\"></span>");
}

}  // namespace
}  // namespace vorn::vdom
