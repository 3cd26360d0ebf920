#include "vdom/internal/static_text.hpp"

#include <cstddef>
#include <cstdint>

#if defined(__linux__) && defined(__ELF__)
#include <link.h>
#endif

namespace vorn::vdom::internal {

#if defined(__linux__) && defined(__ELF__)
namespace {

int programSpan(dl_phdr_info* info, std::size_t, void* out) {
  imageSpan s{UINTPTR_MAX, 0};
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) != 0) continue;
    const std::uintptr_t at = info->dlpi_addr + ph.p_vaddr;
    if (at < s.lo) s.lo = at;
    if (at + ph.p_memsz > s.hi) s.hi = at + ph.p_memsz;
  }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD || (ph.p_flags & PF_W) == 0) continue;
    const std::uintptr_t at = info->dlpi_addr + ph.p_vaddr;
    if (at < s.hi && at + ph.p_memsz > s.lo) s = imageSpan{};
  }
  if (s.lo >= s.hi) s = imageSpan{};
  *static_cast<imageSpan*>(out) = s;
  // The program itself is reported first, and only its image is known never to be unloaded.
  return 1;
}

imageSpan findProgramImage() {
  imageSpan s;
  dl_iterate_phdr(programSpan, &s);
  return s;
}

}  // namespace

// Found during static initialisation: a node built earlier (by another static initialiser)
// sees the empty span and copies its text, as everywhere the span is unknown.
imageSpan programImage = findProgramImage();
#else
imageSpan programImage;
#endif

}  // namespace vorn::vdom::internal
