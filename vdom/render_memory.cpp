#include "vdom/internal/render_memory.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "vdom/internal/node_access.hpp"
#include "vdom/internal/static_text.hpp"

namespace vorn::vdom::internal {
namespace {

// Sanitizer builds give every allocation a heap block of its own and free them all when the
// memory starts over, so that a node part used after its render memory went back is still
// reported.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool pooling = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool pooling = false;
#else
constexpr bool pooling = true;
#endif
#else
constexpr bool pooling = true;
#endif

// A block is 64 KiB; a part larger than an eighth of that gets a heap block of its own. The
// kit page seven times over (about 1,800 nodes) takes about ten blocks.
constexpr std::size_t blockSize = 64 * 1024;
constexpr std::size_t largePart = blockSize / 8;
// A render memory that still holds live nodes is retired once it has grown past this, so a
// kept tree holds at most about this much besides itself.
constexpr std::size_t retireAt = 1024 * 1024;
// Free blocks a thread keeps for its next render memory (2 MiB); more go back to the heap.
constexpr std::size_t poolMax = 32;
constexpr std::size_t alignment = partAlignment;
static_assert(alignof(VNode) <= alignment);

struct block {
  block* next;
  std::size_t size;  // bytes after the header
  char* data() { return reinterpret_cast<char*>(this) + header(); }
  static constexpr std::size_t header() { return (sizeof(block) + alignment - 1) & ~(alignment - 1); }
};

// The live count: while a render memory is its thread's current one, nodes made and dropped on
// that thread are counted in plain fields, and drops on other threads come off `live`, which
// starts at `credit` so that they can never reach zero meanwhile. Retiring folds the plain
// counts into `live`; from then on every drop comes off it, and the one that reaches zero frees
// the memory.
constexpr int64_t credit = int64_t{1} << 60;

}  // namespace

struct renderMemory {
  bumpRoom room;            // what is left of `active`
  block* first = nullptr;   // the blocks, oldest first
  block* active = nullptr;  // the one being filled
  block* large = nullptr;   // parts of their own
  std::size_t used = 0;     // block bytes handed out since the memory last started over
  int64_t made = 0;
  int64_t dropped = 0;
  std::atomic<int64_t> live{credit};
};

namespace {

// Trivially destructible, so still readable while the thread's other objects (and, on the main
// thread, static ones) are destroyed after the exit hook below has run.
thread_local renderMemory* current = nullptr;
thread_local bool threadGone = false;
thread_local block* pool = nullptr;
thread_local std::size_t pooled = 0;
#if defined(__SSE2__)
thread_local escapeMemo escapesSeen;
#endif

block* newBlock(std::size_t size) {
  void* p = std::malloc(block::header() + size);
  if (p == nullptr) std::abort();
  block* b = static_cast<block*>(p);
  b->next = nullptr;
  b->size = size;
  return b;
}

block* takeBlock() {
  if (pooling && !threadGone && pool != nullptr) {
    block* b = pool;
    pool = b->next;
    --pooled;
    b->next = nullptr;
    return b;
  }
  return newBlock(blockSize);
}

void giveBlock(block* b) {
  if (pooling && !threadGone && pooled < poolMax && b->size == blockSize) {
    b->next = pool;
    pool = b;
    ++pooled;
    return;
  }
  std::free(b);
}

void freeList(block* b, bool reuse) {
  while (b != nullptr) {
    block* next = b->next;
    if (reuse) {
      giveBlock(b);
    } else {
      std::free(b);
    }
    b = next;
  }
}

void freeMemory(renderMemory* m) {
  freeList(m->large, false);
  freeList(m->first, true);
  delete m;
}

bool empty(const renderMemory* m) {
  return m->made == m->dropped + (credit - m->live.load(std::memory_order_acquire));
}

// Starts an empty memory over at the beginning of its first block; the blocks stay with it.
void startOver(renderMemory* m) {
  freeList(m->large, false);
  m->large = nullptr;
  m->made = m->dropped = 0;
  m->live.store(credit, std::memory_order_relaxed);
  m->used = 0;
  m->active = m->first;
  m->room.cur = m->first ? m->first->data() : nullptr;
  m->room.end = m->first ? m->first->data() + m->first->size : nullptr;
  if (m->first) m->used = m->first->size;
}

void retire(renderMemory* m) {
  const int64_t fold = credit - m->made + m->dropped;
  if (m->live.fetch_sub(fold, std::memory_order_acq_rel) == fold) freeMemory(m);
}

struct threadExit {
  bool armed = false;
  ~threadExit() {
    threadGone = true;
    if (current != nullptr) retire(current);
    current = nullptr;
    freeList(pool, false);
    pool = nullptr;
    pooled = 0;
  }
};
thread_local threadExit exitHook;

renderMemory* currentMemory() {
  if (current == nullptr) {
    // The first use of the exit hook on this thread registers its destructor.
    exitHook.armed = true;
    current = new renderMemory();
  }
  return current;
}

}  // namespace

static_assert(std::is_standard_layout_v<renderMemory> && offsetof(renderMemory, room) == 0,
              "roomOf reads a render memory as its bumpRoom");

void* allocateSlow(renderMemory* m, std::size_t bytes) {
  if (!pooling || bytes > largePart) {
    block* b = newBlock(bytes);
    b->next = m->large;
    m->large = b;
    m->used += bytes;
    return b->data();
  }
  block* next = m->active ? m->active->next : m->first;
  if (next == nullptr) {
    next = takeBlock();
    if (m->active) {
      m->active->next = next;
    } else {
      m->first = next;
    }
  }
  m->active = next;
  m->room.cur = next->data() + bytes;
  m->room.end = next->data() + next->size;
  m->used += next->size;
  return next->data();
}

notedText copyTextNotingSlow(renderMemory* m, std::string_view s) {
  if (s.empty()) return {std::string_view("", 0), true};
#if defined(__SSE2__)
  // Long values are mostly literals (class lists above all): those stay where they are, and
  // their scan is remembered, which spares both the copy and the scan on every later build.
  if (s.size() > 16 && InStaticImage(s)) return {s, StaticTextEscapeFree(escapesSeen, s)};
#endif
  char* p = textRoom(m, s.size());
#if defined(__SSE2__)
  if (s.size() >= 16) return {std::string_view(p, s.size()), text::internal::CopyFreeOfHTMLSpecials(p, s.data(), s.size())};
  std::memcpy(p, s.data(), s.size());
  return {std::string_view(p, s.size()), text::internal::FindHTMLSpecial(p, p + s.size()) == p + s.size()};
#else
  // The browser serialises rarely: it does not spend a scan per value on it while building.
  std::memcpy(p, s.data(), s.size());
  return {std::string_view(p, s.size()), false};
#endif
}

VNode* newNode(std::size_t parts) {
  renderMemory* m = currentMemory();
  if (empty(m)) {
    if (m->used > 0) startOver(m);
  } else if (m->used >= retireAt) {
    retire(m);
    m = current = new renderMemory();
  }
  void* at = allocate(m, sizeof(VNode) + parts);
  ++m->made;
  return nodeAccess::construct(at, m);
}

void retain(VNode* n) noexcept { nodeAccess::refs(*n).fetch_add(1, std::memory_order_relaxed); }

void release(VNode* n) noexcept {
  std::atomic<uint32_t>& refs = nodeAccess::refs(*n);
  // A count of one is this reference alone: nobody else can be changing it.
  if (refs.load(std::memory_order_acquire) != 1 && refs.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  renderMemory* m = nodeAccess::memory(*n);
  nodeAccess::destroy(n);
  if (m == current && !threadGone) {
    ++m->dropped;
    return;
  }
  if (m->live.fetch_sub(1, std::memory_order_acq_rel) == 1) freeMemory(m);
}

long useCount(const VNode* n) noexcept {
  return static_cast<long>(nodeAccess::refs(const_cast<VNode&>(*n)).load(std::memory_order_relaxed));
}

}  // namespace vorn::vdom::internal
