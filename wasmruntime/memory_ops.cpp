// memcpy, memmove and memset for the browser client as WebAssembly's own memory.copy and
// memory.fill instructions (this file alone is compiled with bulk memory, see CMakeLists.txt),
// in place of wasi-libc's C loops: 2.9 KB of the client, and the instructions are what the
// engine runs fastest. Every browser has had them since 2020. Compiled without link-time
// optimisation: the compiler's own calls to these functions must find them in the final link.
#include <cstddef>

extern "C" {

void* memcpy(void* __restrict to, const void* __restrict from, size_t n) {
  __builtin_memcpy(to, from, n);
  return to;
}

// memory.copy copies as if through a temporary buffer, so overlapping ranges are fine.
void* memmove(void* to, const void* from, size_t n) {
  __builtin_memmove(to, from, n);
  return to;
}

void* memset(void* to, int byte, size_t n) {
  __builtin_memset(to, byte, n);
  return to;
}

}  // extern "C"
