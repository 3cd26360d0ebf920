#include "platform/http/memory_return.hpp"

#include <mutex>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace vorn::http {

void keepLargeBlocksReturnable() {
#ifdef __GLIBC__
  static std::once_flag once;
  // Setting it turns off the adjustment that would otherwise raise it after the first large
  // block is freed (and with it the trim threshold, to twice as much).
  std::call_once(once, [] { ::mallopt(M_MMAP_THRESHOLD, static_cast<int>(kLargeBlock)); });
#endif
}

void returnFreedMemory() {
#ifdef __GLIBC__
  ::malloc_trim(0);
#endif
}

}  // namespace vorn::http
