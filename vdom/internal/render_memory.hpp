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
#include <cstdint>
#include <cstring>
#include <string_view>

namespace vorn::vdom {
struct VNode;
namespace internal {

// The part of a render memory that the inline fast paths below use: the free room of the block
// being filled. The rest of the memory is private to render_memory.cpp.
struct bumpRoom {
  char* cur = nullptr;
  char* end = nullptr;
};
// A render memory starts with its bumpRoom (render_memory.cpp asserts it).
struct renderMemory;
inline bumpRoom& roomOf(renderMemory* m) noexcept { return *reinterpret_cast<bumpRoom*>(m); }
void* allocateSlow(renderMemory* m, std::size_t bytes);

// A new, empty node in the thread's current render memory, with a count of one.
VNode* newNode();

// Every node part (nodes, table entries, child lists) is aligned to this; text is packed.
inline constexpr std::size_t partAlignment = alignof(void*) > alignof(std::max_align_t) ? alignof(std::max_align_t) : alignof(void*);

// `bytes` of memory aligned for any node part, from the render memory `m` that the node being
// built lives in. Only the thread building the node may call it.
inline void* allocate(renderMemory* m, std::size_t bytes) {
  bumpRoom& r = roomOf(m);
  auto at = reinterpret_cast<std::uintptr_t>(r.cur);
  char* p = reinterpret_cast<char*>((at + partAlignment - 1) & ~(std::uintptr_t{partAlignment} - 1));
  if (p <= r.end && static_cast<std::size_t>(r.end - p) >= bytes) {
    r.cur = p + bytes;
    return p;
  }
  return allocateSlow(m, bytes);
}

// A copy of `s` in `m` (the empty view for an empty s).
inline std::string_view copyText(renderMemory* m, std::string_view s) {
  if (s.empty()) return std::string_view("", 0);
  bumpRoom& r = roomOf(m);
  char* p = r.cur;
  if (static_cast<std::size_t>(r.end - p) >= s.size()) {
    r.cur += s.size();
  } else {
    p = static_cast<char*>(allocateSlow(m, s.size()));
  }
  std::memcpy(p, s.data(), s.size());
  return std::string_view(p, s.size());
}

}  // namespace internal
}  // namespace vorn::vdom
