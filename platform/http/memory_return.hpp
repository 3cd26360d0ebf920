// How the server gives memory back to the system after large requests. glibc's allocator keeps
// freed memory for reuse: a 1 MiB request body raises its threshold for mapping blocks of their
// own, so later bodies come from the threads' arenas, whose free tops it never returns, and a
// burst of them on many threads leaves the process that much larger for good. mimalloc (where a
// program links it) keeps a freed span of a thread's segment committed for a short delay, and
// gives it back only when that thread passes through the allocator again: an idle I/O thread
// never does, so the threads that freed a large body collect at once, and again a little later.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>

namespace vorn::http {

// Blocks of at least this size are mapped on their own, and unmapped when freed.
inline constexpr size_t kLargeBlock = 256 << 10;

// How long after the free a thread collects again: past mimalloc's 25 ms decommit delay.
inline constexpr std::chrono::milliseconds kCollectDelay{40};

// Fixes the allocator's threshold at kLargeBlock (once per process; later calls do nothing).
void keepLargeBlocksReturnable();

// After a request whose body was at least kLargeBlock is freed on this thread: with glibc, free
// pages of the arenas (what decoding it left behind) go back to the system at once; with
// mimalloc, this thread collects now, and is due to collect again kCollectDelay from now (see
// collectDue) for what its heap keeps aside a while before freeing.
void returnFreedMemory();

// True where the process's allocator is mimalloc, whose threads collect what they freed.
bool allocatorCollects();

// When this thread is due to collect (returnFreedMemory asked for it), or nothing.
std::optional<std::chrono::steady_clock::time_point> collectDue();

// Gives back to the system what this thread's allocator has freed and no longer needs, and
// clears its due time. Does nothing where the allocator is not mimalloc.
void collectFreedMemory();

}  // namespace vorn::http
