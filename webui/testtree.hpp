// Test support for the kit's unit tests: find nodes in a built tree and deliver events to their
// handlers the way a runtime would. Not part of the kit's library.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "vdom/vnode.hpp"

namespace vorn::webui::testtree {

// An event as a runtime delivers it: a control value and a record of PreventDefault.
class valueEvent : public vdom::Event {
 public:
  explicit valueEvent(std::string value) : value_(std::move(value)) {}
  void PreventDefault() override { prevented = true; }
  std::string Value() const override { return value_; }
  bool prevented = false;

 private:
  std::string value_;
};

// Every element with `tag` in document order (the root included).
inline std::vector<vdom::Node> all(const vdom::Node& root, const std::string& tag) {
  std::vector<vdom::Node> out;
  std::function<void(const vdom::Node&)> walk = [&](const vdom::Node& n) {
    if (n->Tag == tag) out.push_back(n);
    for (const vdom::Node& c : n->Children) walk(c);
  };
  if (root) walk(root);
  return out;
}

// Every node of the tree in document order.
inline std::vector<vdom::Node> nodes(const vdom::Node& root) {
  std::vector<vdom::Node> out;
  std::function<void(const vdom::Node&)> walk = [&](const vdom::Node& n) {
    out.push_back(n);
    for (const vdom::Node& c : n->Children) walk(c);
  };
  if (root) walk(root);
  return out;
}

// The names of the events that have handlers anywhere in the tree, one entry per handler.
inline std::vector<std::string> handlerNames(const vdom::Node& root) {
  std::vector<std::string> out;
  for (const vdom::Node& n : nodes(root))
    for (const auto& [name, h] : n->Events) out.push_back(n->Tag + ":" + name);
  return out;
}

// Runs the node's handler for `event` with `value`; false when the node has none.
inline bool fire(const vdom::Node& n, const std::string& event, const std::string& value = "") {
  auto it = n->Events.find(event);
  if (it == n->Events.end()) return false;
  valueEvent e(value);
  it->second(e);
  return true;
}

}  // namespace vorn::webui::testtree
