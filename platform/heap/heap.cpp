#include "platform/heap/heap.hpp"

#include <cstring>

namespace vorn::heap {
namespace {

// Page map entries: 0 for a page not in use, 1 + class for a class page, and these two for
// the pages of a run of whole pages.
constexpr uint8_t kRunHead = 0xFE;
constexpr uint8_t kRunRest = 0xFF;

size_t roundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

}  // namespace

// Up to 128 bytes in steps of 16 (classes 0..7); above, four steps per power of two: 160, 192,
// 224, 256, 320, ... 32768 (classes 8..39).
int classOf(size_t n) {
  if (n <= 128) return n == 0 ? 0 : static_cast<int>((n - 1) / 16);
  const int bits = 64 - __builtin_clzll(static_cast<unsigned long long>(n - 1));  // 2^(bits-1) < n <= 2^bits
  const size_t quarter = size_t{1} << (bits - 3);
  const size_t low = size_t{1} << (bits - 1);
  return 8 + (bits - 8) * 4 + static_cast<int>((n - low + quarter - 1) / quarter) - 1;
}

size_t classSize(int c) {
  if (c < 8) return static_cast<size_t>(c + 1) * 16;
  const int bits = 8 + (c - 8) / 4;
  return (size_t{1} << (bits - 1)) + static_cast<size_t>((c - 8) % 4 + 1) * (size_t{1} << (bits - 3));
}

Heap::Heap(uintptr_t start, uintptr_t end, Grow grow, uint8_t* pageMap, size_t mapPages)
    : base_(roundUp(start, kPage)),
      top_(base_),
      limit_(end < base_ ? base_ : end - (end - base_) % kPage),
      grow_(grow),
      map_(pageMap),
      mapPages_(mapPages) {}

uintptr_t Heap::takePages(size_t pages) {
  // A kept run first: the first that is long enough, split when longer.
  for (freeRun** at = &runs_; *at != nullptr; at = &(*at)->next) {
    freeRun* r = *at;
    if (r->pages < pages) continue;
    if (r->pages == pages) {
      *at = r->next;
    } else {
      auto* rest = reinterpret_cast<freeRun*>(reinterpret_cast<uintptr_t>(r) + pages * kPage);
      rest->next = r->next;
      rest->pages = r->pages - pages;
      *at = rest;
    }
    return reinterpret_cast<uintptr_t>(r);
  }
  if ((top_ - base_) / kPage + pages > mapPages_) return 0;
  while (limit_ - top_ < pages * kPage) {
    const size_t more = pages - (limit_ - top_) / kPage;
    const uintptr_t at = grow_(more);
    if (at == 0) return 0;
    // Memory grows at its end, which is the heap's own end unless something else grew it
    // meanwhile: then the heap goes on from the new pages, leaving its old tail behind, and
    // those pages alone may be too few for the run (the loop grows again).
    if (at != limit_) top_ = at;
    limit_ = at + more * kPage;
    if ((top_ - base_) / kPage + pages > mapPages_) return 0;
  }
  const uintptr_t p = top_;
  top_ += pages * kPage;
  return p;
}

size_t Heap::runLength(size_t first) const {
  size_t n = 1;
  while (first + n < mapPages_ && map_[first + n] == kRunRest) n++;
  return n;
}

void* Heap::allocate(size_t n) {
  if (n > kLargestClass) {
    if (n > SIZE_MAX - kPage) return nullptr;
    const size_t pages = roundUp(n, kPage) / kPage;
    const uintptr_t p = takePages(pages);
    if (p == 0) return nullptr;
    const size_t first = (p - base_) / kPage;
    map_[first] = kRunHead;
    for (size_t i = 1; i < pages; i++) map_[first + i] = kRunRest;
    return reinterpret_cast<void*>(p);
  }
  const int c = classOf(n);
  if (freeBlock* b = free_[c]) {
    free_[c] = b->next;
    return b;
  }
  const size_t size = classSize(c);
  if (bumpEnd_[c] - bump_[c] < size) {
    const uintptr_t page = takePages(1);
    if (page == 0) return nullptr;
    map_[(page - base_) / kPage] = static_cast<uint8_t>(c + 1);
    bump_[c] = page;
    bumpEnd_[c] = page + kPage;
  }
  const uintptr_t p = bump_[c];
  bump_[c] += size;
  return reinterpret_cast<void*>(p);
}

void* Heap::allocateAligned(size_t align, size_t n) {
  if (align <= kAlign) return allocate(n);
  if (align > kPage || (align & (align - 1)) != 0) return nullptr;
  // Power-of-two class sizes start their blocks at multiples of themselves (pages are
  // page-aligned), and runs start on a page.
  size_t size = n < align ? align : n;
  if (size > kLargestClass) return allocate(size);
  size_t pow2 = align;
  while (pow2 < size) pow2 <<= 1;
  return allocate(pow2);
}

void Heap::release(void* p) {
  if (p == nullptr) return;
  const size_t page = pageOf(p);
  const uint8_t kind = map_[page];
  if (kind == kRunHead) {
    const size_t pages = runLength(page);
    for (size_t i = 0; i < pages; i++) map_[page + i] = 0;
    auto* r = static_cast<freeRun*>(p);
    r->next = runs_;
    r->pages = pages;
    runs_ = r;
    return;
  }
  const int c = kind - 1;
  auto* b = static_cast<freeBlock*>(p);
  b->next = free_[c];
  free_[c] = b;
}

size_t Heap::usable(const void* p) const {
  const size_t page = pageOf(p);
  const uint8_t kind = map_[page];
  if (kind == kRunHead) return runLength(page) * kPage;
  return classSize(kind - 1);
}

void* Heap::resize(void* p, size_t n) {
  if (p == nullptr) return allocate(n);
  if (n == 0) {
    release(p);
    return nullptr;
  }
  const size_t have = usable(p);
  // Kept in place while it fits and is not far too large for the new size.
  if (n <= have && (n > kLargestClass ? roundUp(n, kPage) == have : classSize(classOf(n)) == have)) return p;
  void* q = allocate(n);
  if (q == nullptr) return nullptr;
  std::memcpy(q, p, n < have ? n : have);
  release(p);
  return q;
}

}  // namespace vorn::heap
