// How the server gives memory back to the system after large requests. glibc's allocator keeps
// freed memory for reuse: a 1 MiB request body raises its threshold for mapping blocks of their
// own, so later bodies come from the threads' arenas, whose free tops it never returns, and a
// burst of them on many threads leaves the process that much larger for good.
#pragma once

#include <cstddef>

namespace vorn::http {

// Blocks of at least this size are mapped on their own, and unmapped when freed.
inline constexpr size_t kLargeBlock = 256 << 10;

// Fixes the allocator's threshold at kLargeBlock (once per process; later calls do nothing).
void keepLargeBlocksReturnable();

// After a request whose body was at least kLargeBlock is freed: free pages of the arenas
// (what decoding it left behind) go back to the system.
void returnFreedMemory();

}  // namespace vorn::http
