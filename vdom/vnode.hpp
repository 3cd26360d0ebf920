// `VNode`: one node of the virtual DOM tree, the record El and Text make and the runtimes and
// the serialiser read (see el.hpp for building trees, render_html.hpp for writing them).
//
// Trees are built on one thread and never shared while being built; reading is safe from many
// threads at once.
//
// Ownership: a node and what El gave it live in the render memory of the thread that built it
// (see internal/render_memory.hpp) for exactly as long as a `Node` refers to it. A node may
// outlive its render, be read or extended (Children.push_back, Attrs["k"] = v) later, and be
// dropped on another thread; strings read out of it are views that last as long as the node
// (copy them into a std::string, or copy the Str, to keep them longer).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "vdom/event.hpp"
#include "vdom/flat_map.hpp"
#include "vdom/node.hpp"
#include "vdom/node_list.hpp"
#include "vdom/str.hpp"

namespace vorn::vdom {

// Attributes or properties by name, in byte-wise key order.
using AttrMap = FlatMap<Str>;
// One handler per event name, in byte-wise name order.
using EventMap = FlatMap<Handler>;

namespace internal {
struct renderMemory;
}

// One node of the tree. An element has a non-empty `Tag`; a node with an empty `Tag` is a text
// node and only its `Text` is ever written. Nodes are open records: component code may read a
// finished node and append to `Children` (never an absent entry). Nodes are made only by El and
// Text (and the shortcuts), and referred to through `Node`.
struct VNode {
  // Element name as written ("div", "svg"); empty for a text node.
  Str Tag;
  // Text of a text node; never written for an element.
  Str Text;
  // Raw markup; when non-empty it replaces the element's children in every output.
  Str HTML;
  // HTML attributes, serialised in byte-wise key order.
  AttrMap Attrs;
  // Element properties (assigned as DOM properties by a live runtime, such as an input's
  // "value"); serialised as attributes after all of `Attrs`.
  AttrMap Props;
  // One handler per event name ("click", "input", ...); never serialised.
  EventMap Events;
  // Child nodes in document order; never holds nullptr.
  NodeList Children;
  // Per-node data of a runtime that mounts the node in a live document; empty when made and
  // never touched by this package.
  std::shared_ptr<void> Runtime;

  VNode(const VNode&) = delete;
  VNode& operator=(const VNode&) = delete;

 private:
  friend struct internal::nodeAccess;
  VNode() = default;
  ~VNode() = default;

  std::atomic<uint32_t> refs_{1};
  // The length of the node's markup before escaping, as El and Text left it: what the
  // serialiser reserves (a node changed later only makes its buffer grow once more).
  uint32_t size_ = 0;
  internal::renderMemory* memory_ = nullptr;
};

}  // namespace vorn::vdom
