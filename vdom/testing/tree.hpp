// Test support for code that builds vdom trees: walk a built tree, read its text, and deliver
// events to handlers the way a runtime does. The kit's, the application's and the server
// components' tests build their own helpers on these.
//
//   ASSERT_TRUE(fire(button, "click"));
//   EXPECT_TRUE(fire(link, "click")->prevented);
#pragma once

#include <functional>
#include <optional>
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

// Runs the node's handler for `event` as a runtime delivers it, `value` being the control's
// value; the delivered event (prevented or not), or nullopt when there is no node or it has no
// handler for `event`.
inline std::optional<recordingEvent> fire(const Node& n, const std::string& event, const std::string& value = "") {
  if (!n) return std::nullopt;
  auto it = n->Events.find(event);
  if (it == n->Events.end()) return std::nullopt;
  recordingEvent e(value);
  it->second(e);
  return e;
}

}  // namespace vorn::vdom::testing
