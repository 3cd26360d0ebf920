// The array under a node's tables (FlatMap) and its child list (NodeList): entries [d, d + n)
// in room for `cap`, held either in the render memory El placed it in or in a heap block of its
// owner's own. The owner keeps the order and meaning of the entries; this keeps the storage.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace vorn::vdom::internal {

template <class T>
struct arrayCore {
  arrayCore() noexcept = default;
  arrayCore(arrayCore&& o) noexcept : d(o.d), n(o.n), cap(o.cap), heap(o.heap) { o.forget(); }
  arrayCore(const arrayCore&) = delete;
  arrayCore& operator=(const arrayCore&) = delete;
  arrayCore& operator=(arrayCore&&) = delete;
  ~arrayCore() {
    clear();
    if (heap) std::free(d);
  }

  void swap(arrayCore& o) noexcept {
    std::swap(d, o.d);
    std::swap(n, o.n);
    const uint32_t c = cap, h = heap;
    cap = o.cap;
    heap = o.heap;
    o.cap = c;
    o.heap = h;
  }

  // Gives an empty array the room of `c` entries at `at`, render memory aligned for a node part.
  // Written without a branch, room or not (an array of no room points at where its room would
  // be, never read), and the room and the heap bit in one store: every element places four.
  void placeAt(void* at, uint32_t c) noexcept {
    d = static_cast<T*>(at);
    cap = c & 0x7fffffffu;
    heap = 0;
  }

  // Room for at least `want` entries in a heap block of this array's own, growing
  // geometrically; the render memory an array was placed in is never resized.
  void ownRoom(std::size_t want) {
    if (heap && want <= cap) return;
    const std::size_t c = std::max<std::size_t>({want, 2 * static_cast<std::size_t>(cap), 4});
    auto* to = static_cast<T*>(std::malloc(c * sizeof(T)));
    if (to == nullptr) std::abort();
    for (std::size_t i = 0; i < n; ++i) {
      ::new (to + i) T(std::move(d[i]));
      d[i].~T();
    }
    if (heap) std::free(d);
    d = to;
    cap = static_cast<uint32_t>(c) & 0x7fffffffu;
    heap = 1;
  }

  // Copies of [b, e) into an empty array (a heap block, only when there is something to copy).
  void copyFrom(const T* b, const T* e) {
    if (b == e) return;
    ownRoom(static_cast<std::size_t>(e - b));
    for (; b != e; ++b) ::new (d + n++) T(*b);
  }

  void clear() noexcept {
    for (std::size_t i = 0; i < n; ++i) d[i].~T();
    n = 0;
  }

  T* d = nullptr;
  uint32_t n = 0;
  // Room in the array, and whether the array is a heap block of this object's own (rather than
  // render memory): 16 bytes for the whole object, since every node carries four of them (three
  // tables and its child list).
  uint32_t cap : 31 = 0;
  uint32_t heap : 1 = 0;

 private:
  void forget() noexcept {
    d = nullptr;
    n = 0;
    cap = 0;
    heap = 0;
  }
};

}  // namespace vorn::vdom::internal
