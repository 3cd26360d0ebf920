#include "platform/heap/heap.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace vorn::heap;

// An arena of pages standing in for WebAssembly memory: the heap starts with `initial` of them
// and grows page by page up to `total`.
struct Arena {
  static constexpr size_t total = 96;
  static inline uint8_t* mem = nullptr;
  static inline size_t grown = 0;  // pages handed out so far, the initial ones included
  static uintptr_t grow(size_t pages) {
    if (grown + pages > total) return 0;
    uintptr_t at = reinterpret_cast<uintptr_t>(mem) + grown * kPage;
    grown += pages;
    return at;
  }
  static uint8_t* fresh(size_t initial) {
    mem = static_cast<uint8_t*>(std::aligned_alloc(kPage, total * kPage));
    grown = initial;
    return mem;
  }
  std::vector<uint8_t> map = std::vector<uint8_t>(total, 0);
  uint8_t* start;
  Heap heap;
  // An unaligned start: the heap rounds it up a page.
  explicit Arena(size_t initial)
      : start(fresh(initial)),
        heap(reinterpret_cast<uintptr_t>(start) + 100, reinterpret_cast<uintptr_t>(start) + initial * kPage, grow,
             map.data(), total) {}
  ~Arena() { std::free(mem); }
  bool inside(const void* p, size_t n) const {
    auto a = static_cast<const uint8_t*>(p);
    return a >= mem + kPage && a + n <= mem + total * kPage;
  }
};

TEST(Heap, ClassesStepByAQuarterAndCoverEverySize) {
  EXPECT_EQ(classSize(classOf(0)), 16u);
  EXPECT_EQ(classSize(classOf(1)), 16u);
  EXPECT_EQ(classSize(classOf(129)), 160u);
  EXPECT_EQ(classSize(classOf(257)), 320u);
  EXPECT_EQ(classOf(kLargestClass), kClasses - 1);
  EXPECT_EQ(classSize(kClasses - 1), kLargestClass);
  for (size_t n = 1; n <= kLargestClass; n++) {
    const size_t size = classSize(classOf(n));
    ASSERT_GE(size, n) << n;
    ASSERT_EQ(size % kAlign, 0u) << n;
    if (n > 16) {
      ASSERT_LT(size, n + n / 4 + 16) << n;  // at most a quarter lost to rounding
    }
    if (classOf(n) > 0) {
      ASSERT_LT(classSize(classOf(n) - 1), n) << n;  // the smallest that fits
    }
  }
}

// Random allocations, releases and resizes of every size range, each block filled with its own
// byte: no two live blocks overlap, contents survive resizes, and memory is reused.
TEST(Heap, BlocksStayApartKeepTheirBytesAndAreReused) {
  Arena a(2);
  std::mt19937 rng(7);
  struct block {
    size_t n;
    uint8_t fill;
  };
  std::map<uint8_t*, block> live;
  auto check = [&](uint8_t* p, const block& b) {
    for (size_t i = 0; i < b.n; i += 1 + b.n / 64) ASSERT_EQ(p[i], b.fill);
    ASSERT_EQ(p[b.n - 1], b.fill);
  };
  auto size = [&] {
    switch (rng() % 4) {
      case 0: return 1 + rng() % 128;
      case 1: return 1 + rng() % 4096;
      case 2: return 1 + rng() % kLargestClass;
      default: return 1 + rng() % (3 * kPage);
    }
  };
  for (int step = 0; step < 20000; step++) {
    const unsigned op = rng() % 3;
    if (op == 0 || live.empty()) {
      const size_t n = size();
      auto* p = static_cast<uint8_t*>(a.heap.allocate(n));
      if (p == nullptr) continue;  // the arena is full for now
      ASSERT_EQ(reinterpret_cast<uintptr_t>(p) % kAlign, 0u);
      ASSERT_TRUE(a.inside(p, n));
      ASSERT_GE(a.heap.usable(p), n);
      auto next = live.lower_bound(p);
      if (next != live.end()) {
        ASSERT_LE(p + n, next->first);
      }
      if (next != live.begin()) {
        ASSERT_LE(std::prev(next)->first + std::prev(next)->second.n, p);
      }
      const uint8_t fill = static_cast<uint8_t>(rng());
      std::memset(p, fill, n);
      live[p] = {n, fill};
    } else {
      auto it = live.begin();
      std::advance(it, rng() % live.size());
      check(it->first, it->second);
      if (op == 1) {
        a.heap.release(it->first);
        live.erase(it);
      } else {
        const size_t n = size();
        block b = it->second;
        auto* q = static_cast<uint8_t*>(a.heap.resize(it->first, n));
        if (q == nullptr) continue;  // the old block stays
        live.erase(it);
        b.n = std::min(b.n, n);
        check(q, b);
        std::memset(q, b.fill, n);
        live[q] = {n, b.fill};
      }
    }
  }
  for (auto& [p, b] : live) {
    check(p, b);
    a.heap.release(p);
  }
  // Everything released, the same sizes fit again without growing.
  const size_t grown = Arena::grown;
  for (int i = 0; i < 50; i++) a.heap.release(a.heap.allocate(2 * kPage + 1));
  for (int i = 0; i < 1000; i++) EXPECT_NE(a.heap.allocate(100), nullptr);
  EXPECT_EQ(Arena::grown, grown);
}

TEST(Heap, ExhaustedMemoryIsANullAndNotACrash) {
  Arena a(1);
  std::vector<void*> got;
  while (void* p = a.heap.allocate(kPage)) got.push_back(p);
  EXPECT_EQ(got.size(), Arena::total - 1);  // every page but the one the unaligned start cost
  EXPECT_EQ(a.heap.allocate(16), nullptr);
  EXPECT_EQ(a.heap.allocate(SIZE_MAX), nullptr);
  a.heap.release(got.back());
  EXPECT_NE(a.heap.allocate(16), nullptr);  // a class page from the released run
}

// Memory that something else grew meanwhile: the heap goes on from the new pages, and a large
// block taken there still lies wholly inside memory that was grown for it.
TEST(Heap, ALargeBlockAfterForeignGrowthStaysInsideMemory) {
  Arena a(4);         // three pages free after the unaligned start
  Arena::grown += 1;  // a page taken by someone else: the heap's next growth is not at its end
  const size_t n = 5 * kPage - 256;
  void* p = a.heap.allocate(n);
  ASSERT_NE(p, nullptr);
  const auto* at = static_cast<const uint8_t*>(p);
  EXPECT_GE(at, Arena::mem + 5 * kPage);  // past the foreign page
  EXPECT_LE(at + n, Arena::mem + Arena::grown * kPage) << "the block runs past grown memory";
}

TEST(Heap, AlignedBlocksAndResizeRules) {
  Arena a(4);
  for (size_t align : {16, 32, 64, 256, 4096, 65536}) {
    for (size_t n : {1, 100, 5000, 40000, 70000}) {
      void* p = a.heap.allocateAligned(align, n);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u) << align << " " << n;
      EXPECT_GE(a.heap.usable(p), n);
      a.heap.release(p);
    }
  }
  EXPECT_EQ(a.heap.allocateAligned(3 * 16, 10), nullptr);
  EXPECT_EQ(a.heap.allocateAligned(2 * kPage, 10), nullptr);
  void* p = a.heap.resize(nullptr, 40);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(a.heap.resize(p, 48), p);  // the same class: in place
  void* q = a.heap.resize(p, 4000);
  EXPECT_NE(q, p);
  EXPECT_EQ(a.heap.resize(q, 0), nullptr);  // released
}

}  // namespace
