// Test support for the application's tests: find nodes in a built tree, read its text, and
// deliver events to handlers the way a runtime does. Not part of the application.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/deps.hpp"
#include "vdom/vnode.hpp"

namespace app::testtree {

// The dependencies a page gets on the server for `path`: no Navigate.
inline Deps at(const std::string& path) {
  Deps d;
  d.Path = [path] { return path; };
  return d;
}

// An event as a runtime delivers it: a control value, and whether PreventDefault was called.
class recordingEvent : public vorn::vdom::Event {
 public:
  explicit recordingEvent(std::string value = "") : value_(std::move(value)) {}
  void PreventDefault() override { prevented = true; }
  std::string Value() const override { return value_; }
  bool prevented = false;

 private:
  std::string value_;
};

// Every node for which `keep` holds, in document order.
inline std::vector<vorn::vdom::Node> find(const vorn::vdom::Node& root,
                                          const std::function<bool(const vorn::vdom::VNode&)>& keep) {
  std::vector<vorn::vdom::Node> out;
  std::function<void(const vorn::vdom::Node&)> walk = [&](const vorn::vdom::Node& n) {
    if (keep(*n)) out.push_back(n);
    for (const auto& c : n->Children) walk(c);
  };
  if (root) walk(root);
  return out;
}

// The concatenated text of the node's text descendants.
inline std::string text(const vorn::vdom::VNode& n) {
  if (n.Tag.empty()) return n.Text;
  std::string out;
  for (const auto& c : n.Children) out += text(*c);
  return out;
}
inline std::string text(const vorn::vdom::Node& n) { return n ? text(*n) : std::string(); }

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

}  // namespace app::testtree
