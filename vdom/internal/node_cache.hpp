// Allocation of nodes. A page render makes and drops a few thousand nodes at a time, far more
// than the C library's per-thread cache holds, so node blocks freed by a thread are kept in a
// bounded list of that thread and handed out again by its next render.
#pragma once

#include "vdom/vnode.hpp"

namespace vorn::vdom::internal {

// A new, empty node (what std::make_shared<VNode>() gives), from the calling thread's cache of
// freed node blocks when it has one.
Node newNode();

}  // namespace vorn::vdom::internal
