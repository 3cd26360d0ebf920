// Test support for the kit's unit tests: find nodes in a built tree and deliver events to their
// handlers the way a runtime would. Not part of the kit's library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vdom/testing/tree.hpp"
#include "vdom/vnode.hpp"

namespace vorn::webui::testing {

// An event as a runtime delivers it: a control value and a record of PreventDefault.
using valueEvent = vdom::testing::recordingEvent;

// Every element with `tag` in document order (the root included).
inline std::vector<vdom::Node> all(const vdom::Node& root, const std::string& tag) {
  return vdom::testing::find(root, [&](const vdom::VNode& n) { return n.Tag == tag; });
}

// Every node of the tree in document order.
inline std::vector<vdom::Node> nodes(const vdom::Node& root) {
  return vdom::testing::find(root, [](const vdom::VNode&) { return true; });
}

// The names of the events that have handlers anywhere in the tree, one entry per handler.
inline std::vector<std::string> handlerNames(const vdom::Node& root) {
  std::vector<std::string> out;
  for (const vdom::Node& n : nodes(root))
    for (const auto& [name, h] : n->Events) out.push_back(n->Tag + ":" + name);
  return out;
}

// Runs the node's handler for `event`: the delivered event, or nullopt when it has none.
using vdom::testing::fire;

}  // namespace vorn::webui::testing
