// The browser client's memory allocator (malloc and friends, see wasmruntime/malloc.cpp).
//
// WebAssembly memory only grows, in 64 KiB pages, and the client runs on one thread, so this is
// a small allocator shaped for that: blocks up to 32 KiB come from pages given to one size class
// (sizes step by a quarter of a power of two, so rounding loses at most a fifth of a block),
// larger ones are runs of whole pages. A map with one byte per page says which class a page
// serves, so blocks carry no header and every block is 16-byte aligned. Freed blocks go back to
// their class; freed runs are kept for later runs and for new class pages (runs are not merged,
// so memory in use can reach about twice the live data in the worst case). libc's dlmalloc is
// about 10 KB of the client; this is about 1.5 KB.
//
// Not thread-safe. The host tests drive it over an arena of their own.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::heap {

inline constexpr size_t kPage = 65536;
inline constexpr size_t kAlign = 16;
inline constexpr size_t kLargestClass = 32768;
inline constexpr int kClasses = 40;

// The size class of a block of n bytes (n <= kLargestClass), and that class's block size.
int classOf(size_t n);
size_t classSize(int c);

class Heap {
 public:
  // Adds `pages` pages at the end of memory; returns the address of the first, or 0 when
  // memory cannot grow.
  using Grow = uintptr_t (*)(size_t pages);

  // [start, end) is free memory the heap may use as it is; `start` is rounded up to a page.
  // `pageMap` has room for one byte per page (`mapPages` of them) from the rounded start to
  // the end of the address space the heap may ever reach, all zero.
  Heap(uintptr_t start, uintptr_t end, Grow grow, uint8_t* pageMap, size_t mapPages);

  void* allocate(size_t n);                       // nullptr when memory is exhausted
  void* allocateAligned(size_t align, size_t n);  // align: a power of two up to kPage
  void release(void* p);                          // p from this heap, or nullptr
  void* resize(void* p, size_t n);                // realloc's rules; n == 0 releases
  size_t usable(const void* p) const;             // the block's size

 private:
  struct freeBlock {
    freeBlock* next;
  };
  struct freeRun {
    freeRun* next;
    size_t pages;
  };
  size_t pageOf(const void* p) const { return (reinterpret_cast<uintptr_t>(p) - base_) / kPage; }
  uintptr_t takePages(size_t pages);  // 0 when memory is exhausted
  size_t runLength(size_t first) const;

  uintptr_t base_;
  uintptr_t top_;    // the first page never handed out
  uintptr_t limit_;  // the end of memory so far
  Grow grow_;
  uint8_t* map_;
  size_t mapPages_;
  freeBlock* free_[kClasses] = {};
  uintptr_t bump_[kClasses] = {};  // the unused rest of each class's newest page
  uintptr_t bumpEnd_[kClasses] = {};
  freeRun* runs_ = nullptr;
};

}  // namespace vorn::heap
