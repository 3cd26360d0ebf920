// Node blocks are reused by the thread that freed them; these tests drive that reuse the way
// servers do: many trees in a row, trees built on one thread and dropped on another, threads
// that end while holding cached blocks, and a node that outlives the thread's cache at exit.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "vdom/el.hpp"
#include "vdom/render_html.hpp"
#include "vdom/tags.hpp"

namespace vorn::vdom {
namespace {

// Varied on purpose: value strings of many lengths, from none to several attributes and
// properties per element, and child lists of every length from 1 to 10, so that cached entries
// and lists of one page are reused for different ones of the next.
Node page(int i) {
  std::vector<Node> items;
  for (int k = 0; k < 50; ++k) {
    std::vector<Node> spans;
    for (int c = 0; c <= (i + k) % 10; ++c) spans.push_back(Span(Text(std::to_string(c))));
    items.push_back(Li(Attr("class", std::string((i * 7 + k) % 40, 'c') + "item-" + std::to_string(k)),
                       k % 3 ? Prop("value", std::to_string(i)) : Attr("title", "t"),
                       k % 4 ? Attr("data-k", std::to_string(k)) : Prop("checked", ""), On("click", [] {}),
                       Raw(k % 5 ? "" : "<b>raw</b>"), Text("#" + std::to_string(k)), spans));
  }
  return Div(Attr("id", "p" + std::to_string(i)), Ul(items));
}

std::string want(int i) {
  std::string s = "<div id=\"p" + std::to_string(i) + "\"><ul>";
  for (int k = 0; k < 50; ++k) {
    s += "<li class=\"" + std::string((i * 7 + k) % 40, 'c') + "item-" + std::to_string(k) + "\"";
    if (k % 4) s += " data-k=\"" + std::to_string(k) + "\"";
    if (!(k % 3)) s += " title=\"t\"";
    if (!(k % 4)) s += " checked=\"\"";
    if (k % 3) s += " value=\"" + std::to_string(i) + "\"";
    s += ">";
    if (k % 5 == 0) {
      s += "<b>raw</b>";
    } else {
      s += "#" + std::to_string(k);
      for (int c = 0; c <= (i + k) % 10; ++c) s += "<span>" + std::to_string(c) + "</span>";
    }
    s += "</li>";
  }
  return s + "</ul></div>";
}

// A reused block must come back as a brand-new node, whatever the node before it held.
void expectFresh(const Node& n, const std::string& tag) {
  EXPECT_EQ(n->Tag, tag);
  EXPECT_TRUE(n->Text.empty() && n->HTML.empty());
  EXPECT_TRUE(n->Attrs.empty() && n->Props.empty() && n->Events.empty() && n->Children.empty());
  EXPECT_EQ(n->Runtime, nullptr);
  EXPECT_EQ(n.use_count(), 1);
}

TEST(VdomNodeCache, ReusedNodesStartEmpty) {
  for (int round = 0; round < 3; ++round) {
    std::vector<Node> trees;
    // More than the cache keeps, so that both the cache and the heap hand out memory; each
    // round builds other pages from what the previous round dropped.
    for (int i = 0; i < 20; ++i) trees.push_back(page(i + round));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(RenderHTML(trees[i]), want(i + round)) << "round " << round;
    for (Node& t : trees) t->Children[0]->Children[0]->Runtime = std::make_shared<int>(1);
    trees.clear();
    for (int i = 0; i < 200; ++i) expectFresh(El("p"), "p");
    for (int i = 0; i < 200; ++i) expectFresh(Text(""), "");
  }
}

TEST(VdomNodeCache, TreesBuiltOnOneThreadAndDroppedOnAnother) {
  constexpr int threads = 4;
  constexpr int perThread = 30;
  std::vector<std::vector<Node>> built(threads);
  std::vector<std::thread> makers;
  for (int t = 0; t < threads; ++t) {
    makers.emplace_back([&built, t] {
      for (int i = 0; i < perThread; ++i) built[t].push_back(page(t * perThread + i));
    });
  }
  for (auto& m : makers) m.join();  // the makers end with whatever their caches hold

  // Each dropper frees another thread's trees into its own cache, then builds from it.
  std::vector<std::string> failures(threads);
  std::vector<std::thread> droppers;
  for (int t = 0; t < threads; ++t) {
    droppers.emplace_back([&, t] {
      std::vector<Node> mine = std::move(built[(t + 1) % threads]);
      mine.clear();
      for (int i = 0; i < perThread; ++i) {
        if (RenderHTML(page(i)) != want(i)) failures[t] += "page " + std::to_string(i) + " differs; ";
      }
    });
  }
  for (auto& d : droppers) d.join();
  for (const std::string& f : failures) EXPECT_EQ(f, "");
}

TEST(VdomNodeCache, NodeReleasedAfterTheThreadsCacheIsGone) {
  // Destroyed at exit, after the main thread's cache has been: its blocks go back to the heap,
  // and the test program must still exit cleanly.
  static Node survivor = page(7);
  EXPECT_EQ(RenderHTML(survivor), want(7));
}

}  // namespace
}  // namespace vorn::vdom
