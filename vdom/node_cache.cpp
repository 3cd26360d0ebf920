#include "vdom/internal/node_cache.hpp"

#include <cstddef>
#include <memory>
#include <new>
#include <utility>

namespace vorn::vdom::internal {
namespace {

// Sanitizer builds allocate everything afresh, so that a use after free is still reported.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool caching = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool caching = false;
#else
constexpr bool caching = true;
#endif
#else
constexpr bool caching = true;
#endif

// Enough for two large pages (the kit showcase seven times over is about 2,000 nodes, 2,000
// attributes and 1,000 child lists); beyond that, freed memory goes back to the heap, so a
// thread never holds more than about two megabytes here.
constexpr std::size_t maxBlocks = 4096;
constexpr std::size_t maxEntries = 4096;
constexpr std::size_t maxListCapacity = 8;  // child lists are kept by exact capacity, 1 to 8
constexpr std::size_t maxListsPerCapacity = 512;

using entryMap = std::map<std::string, std::string>;

struct freeBlock {
  freeBlock* next;
};

// One thread's cached memory. All blocks have one size: the shared_ptr control block that
// holds a VNode, the only type nodeAllocator is rebound to.
struct threadCache {
  freeBlock* blocks = nullptr;
  std::size_t blockCount = 0;
  std::vector<entryMap::node_type> entries;
  std::vector<std::vector<Node>> lists[maxListCapacity + 1];
  ~threadCache();
};

// Set once the thread's cache is destroyed (at thread exit, before the thread's remaining
// objects, such as static nodes of the main thread, are destroyed): memory freed after that
// goes straight back to the heap. Trivially destructible, so it stays readable until the
// thread ends.
thread_local bool cacheGone = false;
thread_local threadCache cache;

threadCache::~threadCache() {
  cacheGone = true;
  while (blocks != nullptr) {
    freeBlock* next = blocks->next;
    ::operator delete(blocks);
    blocks = next;
  }
  blockCount = 0;
}

bool usable() { return caching && !cacheGone; }

// Takes a dying node's entries and child list into the cache. Its children are released first
// (and recycle theirs in turn); value strings are freed here, since a new value always brings
// its own buffer.
void recycle(VNode& n) {
  for (entryMap* m : {&n.Attrs, &n.Props}) {
    while (!m->empty() && cache.entries.size() < maxEntries) {
      entryMap::node_type e = m->extract(m->begin());
      std::string().swap(e.mapped());
      cache.entries.push_back(std::move(e));
    }
  }
  n.Children.clear();
  const std::size_t cap = n.Children.capacity();
  if (cap >= 1 && cap <= maxListCapacity && cache.lists[cap].size() < maxListsPerCapacity) {
    cache.lists[cap].push_back(std::move(n.Children));
  }
}

template <class T>
struct nodeAllocator {
  using value_type = T;
  nodeAllocator() = default;
  template <class U>
  nodeAllocator(const nodeAllocator<U>&) {}

  T* allocate(std::size_t n) {
    static_assert(sizeof(T) >= sizeof(freeBlock));
    if (n == 1 && usable() && cache.blocks != nullptr) {
      freeBlock* b = cache.blocks;
      cache.blocks = b->next;
      --cache.blockCount;
      return reinterpret_cast<T*>(b);
    }
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }

  void deallocate(T* p, std::size_t n) {
    if (n == 1 && usable() && cache.blockCount < maxBlocks) {
      cache.blocks = ::new (static_cast<void*>(p)) freeBlock{cache.blocks};
      ++cache.blockCount;
      return;
    }
    ::operator delete(p);
  }

  // How the shared_ptr destroys the node it holds.
  void destroy(VNode* p) {
    if (usable()) recycle(*p);
    p->~VNode();
  }

  template <class U>
  bool operator==(const nodeAllocator<U>&) const {
    return true;
  }
};

}  // namespace

Node newNode() { return std::allocate_shared<VNode>(nodeAllocator<VNode>()); }

void setEntry(entryMap& m, std::string&& k, std::string&& v) {
  auto at = m.lower_bound(k);
  if (at != m.end() && !(k < at->first)) {
    at->second = std::move(v);
    return;
  }
  if (usable() && !cache.entries.empty()) {
    entryMap::node_type e = std::move(cache.entries.back());
    cache.entries.pop_back();
    e.key() = std::move(k);
    e.mapped() = std::move(v);
    m.insert(at, std::move(e));
    return;
  }
  m.emplace_hint(at, std::move(k), std::move(v));
}

void setEntry(entryMap& m, const std::string& k, const std::string& v) { setEntry(m, std::string(k), std::string(v)); }

void reserveChildren(std::vector<Node>& children, std::size_t n) {
  if (n <= maxListCapacity && usable() && !cache.lists[n].empty()) {
    children = std::move(cache.lists[n].back());
    cache.lists[n].pop_back();
    return;
  }
  children.reserve(n);
}

}  // namespace vorn::vdom::internal
