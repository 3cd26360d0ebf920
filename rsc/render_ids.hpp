// Converting a rendered node tree to its wire form, numbering the nodes that have handlers.
//
// Nodes are visited depth-first in pre-order (a node before its children, children in order);
// each node with at least one event handler gets the next number from 1 and lists its event
// names in ascending byte order, and `handlers` maps that number to its handlers. A node with
// raw markup is numbered like any other, but its children are neither converted nor numbered.
// Numbering depends only on the tree's shape and on which nodes have handlers, so rendering
// the same state twice numbers the same nodes alike.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "rsc/wire.hpp"
#include "vdom/vnode.hpp"

namespace vorn::rsc {

// Node number -> event name -> handler.
using HandlerTable = std::map<int64_t, std::map<std::string, vorn::vdom::Handler>>;

struct Rendered {
  SNode root;
  HandlerTable handlers;
};

// The wire tree of `root` and its handler table. An absent root (a component that rendered
// nothing) gives an empty text node.
Rendered renderIDs(const vorn::vdom::Node& root);

}  // namespace vorn::rsc
