// Test support for the application's tests: find nodes in a built tree, read its text, and
// deliver events to handlers the way a runtime does. Not part of the application.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/deps.hpp"
#include "vdom/testing/tree.hpp"
#include "vdom/vnode.hpp"

namespace app::testing {

// The dependencies a page gets on the server for `path`: no Navigate.
inline Deps at(const std::string& path) {
  Deps d;
  d.Path = [path] { return path; };
  return d;
}

using vorn::vdom::testing::recordingEvent;

// Every node for which `keep` holds, in document order; the text of a node's text descendants.
using vorn::vdom::testing::find;
using vorn::vdom::testing::text;

// Elements with `tag` whose text is exactly `label`.
inline std::vector<vorn::vdom::Node> withText(const vorn::vdom::Node& root, const std::string& tag,
                                              const std::string& label) {
  return find(root, [&](const vorn::vdom::VNode& n) { return n.Tag == tag && text(n) == label; });
}

// Runs the node's handler for `event`: the delivered event (prevented or not), or nullopt when
// the node has no such handler.
using vorn::vdom::testing::fire;

// How many times `what` occurs in `s`.
inline int count(const std::string& s, const std::string& what) {
  int n = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) n++;
  return n;
}

// Clicks the button labelled `label` (the n-th one when several have that label).
inline void click(const vorn::vdom::Node& root, const std::string& label, size_t n = 0) {
  auto buttons = withText(root, "button", label);
  ASSERT_GT(buttons.size(), n) << label;
  ASSERT_TRUE(fire(buttons[n], "click")) << label;
}

// A card's opening tag and a page heading's, as the pages write them.
inline const std::string card = "<div class=\"ui-card bg-white shadow-sm rounded-default w-full p-5 flex-1\">";
inline const std::string heading = "<h2 class=\"text-2xl font-semibold tracking-tight text-text-heading\">";

// The kit's class parts the pages' components are made of (button base, outline part, badge
// base, and the colour entries the pages use), spelled out from the kit's class rules.
namespace kitClass {
inline const std::string btn =
    "inline-flex items-center justify-center gap-2 cursor-pointer text-sm font-normal rounded-default transition "
    "disabled:opacity-50 disabled:cursor-not-allowed focus-visible:outline-2 focus-visible:outline-current "
    "focus-visible:outline-offset-2 ";
inline const std::string outline =
    "bg-transparent shadow-[inset_0_0_0_1px_currentColor] hover:shadow-[inset_0_0_0_2px_currentColor] ";
inline const std::string badge = "inline-flex items-center gap-1 text-xs font-semibold py-0.5 px-2 rounded-default whitespace-nowrap ";
inline const std::string primary = "shadow-xs bg-primary text-white hover:bg-primary-hover ";
inline const std::string secondary = "shadow-none bg-neutral-100 text-neutral-700 border border-neutral-300 hover:bg-neutral-200 ";
inline const std::string green = "shadow-xs bg-green-700 text-white hover:bg-green-800 ";
inline const std::string neutral = "shadow-xs bg-neutral-700 text-white hover:bg-neutral-800 ";
}  // namespace kitClass

// A sample component as a test compares it: tag ("... with a handler" when it has one), text,
// class, icon (the svg's width, " empty" added when it draws nothing; "" for none), disabled.
struct sampleItem {
  std::string tag, text, cls, icon;
  bool disabled = false;
};

// The buttons and spans under `root` in document order.
inline std::vector<sampleItem> sampleItems(const vorn::vdom::Node& root) {
  std::vector<sampleItem> out;
  for (const vorn::vdom::Node& n : find(root, [](const vorn::vdom::VNode& v) { return v.Tag == "button" || v.Tag == "span"; })) {
    sampleItem it{n->Tag, text(n), n->Attrs["class"], ""};
    for (const vorn::vdom::Node& k : n->Children) {
      if (k->Tag == "svg") it.icon = k->Attrs["width"] + (k->HTML.find("<path ") == std::string::npos ? " empty" : "");
    }
    it.disabled = n->Attrs.count("disabled") > 0;
    if (n->Tag == "span" && !n->Events.empty()) it.tag = "span with a handler";
    if (n->Tag == "button" && !n->Events.empty()) it.tag = "button with a handler";
    out.push_back(it);
  }
  return out;
}

// Compares item by item; `where` names the place in the failure messages.
inline void checkItems(const char* where, const std::vector<sampleItem>& got, const std::vector<sampleItem>& want) {
  ASSERT_EQ(got.size(), want.size()) << where;
  for (size_t i = 0; i < want.size(); i++) {
    EXPECT_EQ(got[i].tag, want[i].tag) << where << " #" << i;
    EXPECT_EQ(got[i].text, want[i].text) << where << " #" << i;
    EXPECT_EQ(got[i].cls, want[i].cls) << where << " #" << i;
    EXPECT_EQ(got[i].icon, want[i].icon) << where << " #" << i;
    EXPECT_EQ(got[i].disabled, want[i].disabled) << where << " #" << i;
  }
}

// The direct holders of a section's items: the rows with class `rowClass` inside each card
// titled `title`.
inline std::vector<vorn::vdom::Node> rowsAfter(const vorn::vdom::Node& root, const std::string& title,
                                               const std::string& rowClass) {
  std::vector<vorn::vdom::Node> out;
  for (const vorn::vdom::Node& box : find(root, [&](const vorn::vdom::VNode& n) {
         return n.Attrs.count("class") && n.Attrs.at("class").rfind("ui-card", 0) == 0 && !n.Children.empty() &&
                text(n.Children[0]) == title;
       })) {
    for (const vorn::vdom::Node& r : find(box, [&](const vorn::vdom::VNode& n) {
           return n.Attrs.count("class") && n.Attrs.at("class") == rowClass;
         })) {
      out.push_back(r);
    }
  }
  return out;
}

}  // namespace app::testing
