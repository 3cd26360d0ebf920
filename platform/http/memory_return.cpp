#include "platform/http/memory_return.hpp"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

// mimalloc's interface, where its package is installed; a program links the library itself or
// not (cmake/native_allocator.cmake). Its functions are declared weak so that this library
// needs no link to it: in a program with glibc's malloc their addresses are null.
#if __has_include(<mimalloc.h>)
#include <mimalloc.h>
#pragma weak mi_collect
#pragma weak mi_option_get
#pragma weak mi_option_set
#define VORN_HTTP_MIMALLOC 1
#endif

namespace vorn::http {

namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> due;

}  // namespace

bool allocatorCollects() {
#ifdef VORN_HTTP_MIMALLOC
  return mi_collect != nullptr && mi_option_get != nullptr && mi_option_set != nullptr;
#else
  return false;
#endif
}

void keepLargeBlocksReturnable() {
#ifdef __GLIBC__
  if (allocatorCollects()) return;
  static std::once_flag once;
  // Setting it turns off the adjustment that would otherwise raise it after the first large
  // block is freed (and with it the trim threshold, to twice as much).
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock)); });
#endif
}

void returnFreedMemory() {
  if (allocatorCollects()) {
    collectFreedMemory();
    due = std::chrono::steady_clock::now() + kCollectDelay;
    return;
  }
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

std::optional<std::chrono::steady_clock::time_point> collectDue() { return due; }

void collectFreedMemory() {
  due.reset();
#ifdef VORN_HTTP_MIMALLOC
  if (!allocatorCollects()) return;
  // A span freed while the decommit delay is set stays committed until this thread next takes
  // a page from its segment, which an idle thread never does; with the delay at zero, the pages
  // this collection frees (blocks other threads freed for this one among them) are decommitted
  // as they are freed, together with the free spans they merge with. The delay is the whole
  // process's: it is zero only for this call, which happens once per large body and thread,
  // and the lock keeps two threads from restoring each other's zero. Other threads' frees
  // meanwhile decommit at once too, which costs them a little time and loses nothing.
  static std::mutex mu;
  std::lock_guard<std::mutex> lock(mu);
  static const long delay = mi_option_get(mi_option_decommit_delay);
  mi_option_set(mi_option_decommit_delay, 0);
  // Not forced: a forced collection also returns what the thread's heap keeps for its next
  // small blocks, and those it will need again.
  mi_collect(false);
  mi_option_set(mi_option_decommit_delay, delay);
#endif
}

}  // namespace vorn::http
