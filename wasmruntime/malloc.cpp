// malloc and friends for the browser client, from platform/heap in place of libc's dlmalloc
// (a linker takes an archive member only for symbols nothing else defines, and these are all
// that dlmalloc's member defines, so it is never taken).
// The heap starts where the linker's data ends (__heap_base) and grows memory page by page.
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/heap/heap.hpp"

extern "C" unsigned char __heap_base;

namespace {

uintptr_t growMemory(size_t pages) {
  const long before = __builtin_wasm_memory_grow(0, pages);
  return before < 0 ? 0 : static_cast<uintptr_t>(before) * vorn::heap::kPage;
}

// One byte per page of the 4 GiB a wasm32 memory can reach (zeroed, so not in the module). The
// count is worked out in 64 bits: size_t is 32 bits here, and 1 << 32 would not fit it.
constexpr size_t kMemoryPages = static_cast<size_t>((uint64_t{1} << 32) / vorn::heap::kPage);
uint8_t pageMap[kMemoryPages];

vorn::heap::Heap& heap() {
  // Built on first use: libc and static constructors may allocate before anything else runs.
  static vorn::heap::Heap h(reinterpret_cast<uintptr_t>(&__heap_base), __builtin_wasm_memory_size(0) * vorn::heap::kPage,
                            growMemory, pageMap,
                            sizeof pageMap - reinterpret_cast<uintptr_t>(&__heap_base) / vorn::heap::kPage - 1);
  return h;
}

}  // namespace

extern "C" {

void* malloc(size_t n) { return heap().allocate(n); }
void free(void* p) { heap().release(p); }
void* realloc(void* p, size_t n) { return heap().resize(p, n); }

void* calloc(size_t count, size_t size) {
  if (size != 0 && count > SIZE_MAX / size) return nullptr;
  void* p = heap().allocate(count * size);
  if (p != nullptr) std::memset(p, 0, count * size);
  return p;
}

void* aligned_alloc(size_t align, size_t n) { return heap().allocateAligned(align, n); }

int posix_memalign(void** out, size_t align, size_t n) {
  if (align < sizeof(void*) || (align & (align - 1)) != 0) return EINVAL;
  void* p = heap().allocateAligned(align, n);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

size_t malloc_usable_size(void* p) { return p == nullptr ? 0 : heap().usable(p); }

// The names libc's own parts (atexit, locales) call, which dlmalloc defines beside the above.
void* __libc_malloc(size_t n) { return malloc(n); }
void __libc_free(void* p) { free(p); }
void* __libc_calloc(size_t count, size_t size) { return calloc(count, size); }

}  // extern "C"
