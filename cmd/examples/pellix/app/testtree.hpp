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

namespace app::testtree {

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

// Runs the node's handler for `event`; returns the delivered event (prevented or not). Fails the
// calling test's expectations through the `handled` flag when the node has no such handler.
inline recordingEvent fire(const vorn::vdom::Node& n, const std::string& event, const std::string& value = "",
                           bool* handled = nullptr) {
  recordingEvent e(value);
  auto it = n->Events.find(event);
  if (handled) *handled = it != n->Events.end();
  if (it != n->Events.end()) it->second(e);
  return e;
}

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
  bool handled = false;
  fire(buttons[n], "click", "", &handled);
  ASSERT_TRUE(handled) << label;
}

// A card's opening tag and a page heading's, as the pages write them.
inline const std::string card = "<div class=\"ui-card bg-white shadow-sm rounded-default w-full p-5 flex-1\">";
inline const std::string heading = "<h2 class=\"text-2xl font-semibold tracking-tight text-text-heading\">";

}  // namespace app::testtree
