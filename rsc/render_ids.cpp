#include "rsc/render_ids.hpp"

namespace vorn::rsc {
namespace {

void convert(const vorn::vdom::VNode& n, SNode& out, int64_t& id, HandlerTable& handlers) {
  out.Tag = n.Tag;
  out.Text = n.Text;
  out.HTML = n.HTML;
  out.Attrs = n.Attrs;
  if (!n.Events.empty()) {
    out.ID = ++id;
    auto& table = handlers[out.ID];
    // The node's table is keyed by name in byte order, so the list comes out sorted.
    for (const auto& [name, h] : n.Events) {
      out.Events.push_back(name);
      table.emplace(name, h);
    }
  }
  if (!n.HTML.empty()) return;
  out.Kids.reserve(n.Children.size());
  for (const auto& child : n.Children) {
    if (!child) continue;
    out.Kids.emplace_back();
    convert(*child, out.Kids.back(), id, handlers);
  }
}

}  // namespace

Rendered renderIDs(const vorn::vdom::Node& root) {
  Rendered r;
  int64_t id = 0;
  if (root) convert(*root, r.root, id, r.handlers);
  return r;
}

}  // namespace vorn::rsc
