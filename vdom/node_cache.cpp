#include "vdom/internal/node_cache.hpp"

#include <cstddef>
#include <memory>
#include <new>

namespace vorn::vdom::internal {
namespace {

// Sanitizer builds allocate every node afresh, so that a use after free is still reported.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool cacheBlocks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool cacheBlocks = false;
#else
constexpr bool cacheBlocks = true;
#endif
#else
constexpr bool cacheBlocks = true;
#endif

// Enough for a large page (the kit showcase seven times over is about 2,000 nodes); beyond it
// blocks go back to the heap, so a thread never holds more than about a megabyte.
constexpr std::size_t maxCached = 4096;

struct freeBlock {
  freeBlock* next;
};

// One thread's freed blocks. All blocks have one size: the shared_ptr control block that
// holds a VNode, the only type this allocator is rebound to.
struct blockCache {
  freeBlock* head = nullptr;
  std::size_t count = 0;
  ~blockCache();
};

// Set once the thread's cache is destroyed (at thread exit, before the thread's remaining
// objects, such as static nodes of the main thread, are destroyed): blocks freed after that go
// straight back to the heap. Trivially destructible, so it stays readable until the thread ends.
thread_local bool cacheGone = false;
thread_local blockCache cache;

blockCache::~blockCache() {
  cacheGone = true;
  while (head != nullptr) {
    freeBlock* next = head->next;
    ::operator delete(head);
    head = next;
  }
  count = 0;
}

template <class T>
struct nodeAllocator {
  using value_type = T;
  nodeAllocator() = default;
  template <class U>
  nodeAllocator(const nodeAllocator<U>&) {}

  T* allocate(std::size_t n) {
    static_assert(sizeof(T) >= sizeof(freeBlock));
    if (cacheBlocks && n == 1 && !cacheGone && cache.head != nullptr) {
      freeBlock* b = cache.head;
      cache.head = b->next;
      --cache.count;
      return reinterpret_cast<T*>(b);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) {
    if (cacheBlocks && n == 1 && !cacheGone && cache.count < maxCached) {
      freeBlock* b = ::new (static_cast<void*>(p)) freeBlock{cache.head};
      cache.head = b;
      ++cache.count;
      return;
    }
    ::operator delete(p);
  }

  template <class U>
  bool operator==(const nodeAllocator<U>&) const {
    return true;
  }
};

}  // namespace

Node newNode() { return std::allocate_shared<VNode>(nodeAllocator<VNode>()); }

}  // namespace vorn::vdom::internal
