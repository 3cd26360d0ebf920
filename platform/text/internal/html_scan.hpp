// The scan for the five HTML specials, inline: it is the hottest loop of server-side rendering
// (the virtual DOM's serialiser runs it over every text and attribute value).
//
// The specials pair up under one OR mask each: '&' (0x26) and '\'' (0x27) both become 0x27 with
// bit 0 set, '<' (0x3C) and '>' (0x3E) both become 0x3E with bit 1 set, and no other byte does;
// '"' (0x22) stands alone. So three byte comparisons cover all five. Sixteen bytes at a time
// with SSE2 where the target has it, eight at a time (in a word) elsewhere (the browser build).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn::text::internal {

// Most strings are shorter than sixteen bytes or end in a partial block. Reading a whole block
// there cannot fault as long as it stays inside the page of its first byte; the bytes past the
// end are read but ignored. Sanitizer builds would (rightly) report such reads, so they take the
// exact loops instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kWideReads = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool kWideReads = false;
#else
inline constexpr bool kWideReads = true;
#endif
#else
inline constexpr bool kWideReads = true;
#endif

// Whether the sixteen bytes from p lie in one page (so reading them cannot fault).
inline bool BlockInPage(const char* p) { return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16; }

inline constexpr uint64_t kOnes = 0x0101010101010101u;
inline constexpr uint64_t kHighs = 0x8080808080808080u;
// Non-zero exactly when some byte of x is zero.
constexpr uint64_t zeroByte(uint64_t x) { return (x - kOnes) & ~x & kHighs; }
constexpr bool wordHasSpecial(uint64_t w) {
  return (zeroByte(w ^ (kOnes * 0x22)) | zeroByte((w | kOnes) ^ (kOnes * 0x27)) |
          zeroByte((w | (kOnes * 0x02)) ^ (kOnes * 0x3E))) != 0;
}
constexpr bool isSpecial(char c) { return c == '&' || c == '\'' || c == '<' || c == '>' || c == '"'; }

#if defined(__SSE2__)
// 0xFF in each byte of the block that is special, 0 elsewhere.
inline __m128i specialHits(__m128i w) {
  return _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8(0x22)), _mm_cmpeq_epi8(_mm_or_si128(w, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27))),
      _mm_cmpeq_epi8(_mm_or_si128(w, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E)));
}
// One bit per byte of the block that is special.
inline unsigned specialBits(__m128i w) { return static_cast<unsigned>(_mm_movemask_epi8(specialHits(w))); }

// Copies n >= 16 bytes and tells whether none of them is special: the check rides along with
// the copy, which has the bytes in a register anyway. The last block overlaps the one before
// it rather than reading past the end.
inline bool CopyFreeOfHTMLSpecials(char* to, const char* from, std::size_t n) {
  __m128i any = _mm_setzero_si128();
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), w);
    any = _mm_or_si128(any, specialHits(w));
  }
  if (i != n) {
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + n - 16));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + n - 16), w);
    any = _mm_or_si128(any, specialHits(w));
  }
  return _mm_movemask_epi8(any) == 0;
}
#endif

// The first special byte in [q, end), or end.
inline const char* FindHTMLSpecial(const char* q, const char* end) {
#if defined(__SSE2__)
  while (end - q >= 16) {
    const unsigned bits = specialBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    if (bits != 0) return q + __builtin_ctz(bits);
    q += 16;
  }
  if (kWideReads && q != end && BlockInPage(q)) {
    const unsigned bits = specialBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))) & ((1u << (end - q)) - 1);
    return bits != 0 ? q + __builtin_ctz(bits) : end;
  }
#endif
  for (;;) {
    while (end - q >= 8) {
      uint64_t w;
      std::memcpy(&w, q, 8);
      if (wordHasSpecial(w)) break;
      q += 8;
    }
    // At most eight bytes: the rest of the text, or the word that holds a special.
    const char* stop = end - q > 8 ? q + 8 : end;
    for (; q != stop; ++q) {
      if (isSpecial(*q)) return q;
    }
    if (q == end) return end;
  }
}

}  // namespace vorn::text::internal
