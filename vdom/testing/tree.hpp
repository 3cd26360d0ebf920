// Test support for code that builds vdom trees: walk a built tree, read its text, and deliver
// events to handlers the way a runtime does. The kit's and the application's tests build their
// own helpers on these.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "vdom/vnode.hpp"

namespace vorn::vdom::testing {

// An event as a runtime delivers it: a control value, and whether PreventDefault was called;
// `plain` false makes it a click with a modifier key or another button.
class recordingEvent : public Event {
 public:
  explicit recordingEvent(std::string value = "") : value_(std::move(value)) {}
  void PreventDefault() override { prevented = true; }
  std::string Value() const override { return value_; }
  bool PlainClick() const override { return plain; }
  bool prevented = false;
  bool plain = true;

 private:
  std::string value_;
};

// Every node for which `keep` holds, in document order (the root included).
inline std::vector<Node> find(const Node& root, const std::function<bool(const VNode&)>& keep) {
  std::vector<Node> out;
  std::function<void(const Node&)> walk = [&](const Node& n) {
    if (keep(*n)) out.push_back(n);
    for (const Node& c : n->Children) walk(c);
  };
  if (root) walk(root);
  return out;
}

// The concatenated text of the node's text descendants.
inline std::string text(const VNode& n) {
  if (n.Tag.empty()) return n.Text;
  std::string out;
  for (const Node& c : n.Children) out += text(*c);
  return out;
}
inline std::string text(const Node& n) { return n ? text(*n) : std::string(); }

}  // namespace vorn::vdom::testing
