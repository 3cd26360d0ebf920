// Where nodes and their strings, tables and child lists live: the render memory of the thread
// that builds them, bump-allocated in blocks.
//
// A thread has one current render memory. Every node made on the thread goes into it, and with
// the node everything El gives it (its strings, its tables, its child list), so building a node
// costs a few pointer bumps and dropping it frees nothing piecemeal. The memory counts the nodes
// alive in it; once none are, the next node made starts again at its beginning, so a server that
// renders and drops one tree per request reuses the same few blocks without touching the heap.
// A render memory that keeps nodes alive (a tree kept past its render, the browser's mounted
// tree) is retired once it has grown past a bound and a fresh one takes over; the retired one
// goes back when its last node does, on whichever thread that is.
#pragma once

#include <cstddef>
#include <string_view>

namespace vorn::vdom {
struct VNode;
namespace internal {

struct renderMemory;

// A new, empty node in the thread's current render memory, with a count of one.
VNode* newNode();

// `bytes` of memory aligned for any node part, from the render memory `m` that the node being
// built lives in. Only the thread building the node may call it.
void* allocate(renderMemory* m, std::size_t bytes);

// A copy of `s` in `m` (the empty view for an empty s).
std::string_view copyText(renderMemory* m, std::string_view s);

}  // namespace internal
}  // namespace vorn::vdom
