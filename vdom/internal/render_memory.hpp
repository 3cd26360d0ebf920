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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/internal/html_scan.hpp"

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

// A new, empty node in the thread's current render memory, with a count of one, followed by
// `parts` bytes (a multiple of partAlignment) for the node's own parts.
VNode* newNode(std::size_t parts = 0);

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

// Room for `n` bytes of text in `m`, packed (no alignment).
inline char* textRoom(renderMemory* m, std::size_t n) {
  bumpRoom& r = roomOf(m);
  char* p = r.cur;
  if (static_cast<std::size_t>(r.end - p) >= n) {
    r.cur += n;
    return p;
  }
  return static_cast<char*>(allocateSlow(m, n));
}

// A copy of `s` in `m` (the empty view for an empty s).
inline std::string_view copyText(renderMemory* m, std::string_view s) {
  if (s.empty()) return std::string_view("", 0);
#if defined(__SSE2__)
  // Keys are short: one block, without a call, when the block can be read and there is room.
  bumpRoom& r = roomOf(m);
  if (text::internal::kWideReads && s.size() <= 16 && static_cast<std::size_t>(r.end - r.cur) >= 16 &&
      text::internal::BlockInPage(s.data())) {
    char* p = r.cur;
    r.cur += s.size();
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data())));
    return std::string_view(p, s.size());
  }
#endif
  char* p = textRoom(m, s.size());
  std::memcpy(p, s.data(), s.size());
  return std::string_view(p, s.size());
}

// A copy of `s` in `m`, and whether the copy is known to hold none of the bytes HTML escapes.
// Long text in the program's read-only image (literals) is not copied: the view is s itself,
// which outlives every node.
struct notedText {
  std::string_view text;
  bool escapeFree;
};
notedText copyTextNotingSlow(renderMemory* m, std::string_view s);
// Values and texts (nearly all of them short) come through here. Copying one costs a few
// instructions more than a plain copy and spares each later serialisation its scan.
inline notedText copyTextNoting(renderMemory* m, std::string_view s) {
#if defined(__SSE2__)
  // Up to a block, with a block of room left: one load is the check, one store the copy.
  bumpRoom& r = roomOf(m);
  if (text::internal::kWideReads && s.size() - 1 < 16 && static_cast<std::size_t>(r.end - r.cur) >= 16 &&
      text::internal::BlockInPage(s.data())) {
    char* p = r.cur;
    r.cur += s.size();
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w);
    const unsigned mask = (1u << s.size()) - 1;
    return {std::string_view(p, s.size()), (text::internal::specialBits(w) & mask) == 0};
  }
#endif
  return copyTextNotingSlow(m, s);
}

}  // namespace internal
}  // namespace vorn::vdom
