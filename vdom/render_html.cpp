// HTML serialisation of node trees.
//
// The whole tree goes into one buffer, sized up front from what El recorded, and the writer
// copies through a raw cursor, so the per-piece cost is a
// bounds check and a memcpy rather than a std::string append. Escaping only ever lengthens
// text, so the buffer grows (geometrically) only when a value holds special characters beyond
// the slack. Text is escaped run by run: the bytes between two special characters are copied in
// one go.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "vdom/internal/node_access.hpp"
#include "vdom/vnode.hpp"

namespace vorn::vdom {
namespace {

// Exactly these six are written as a start tag only; the other void elements of HTML are not
// special here. Matched on the exact, case-sensitive tag.
bool isVoidTag(std::string_view t) {
  switch (t.size()) {
    case 2:
      return t == "br" || t == "hr";
    case 3:
      return t == "img";
    case 4:
      return t == "meta" || t == "link";
    case 5:
      return t == "input";
    default:
      return false;
  }
}

// For each byte, the index of its entity in `entities` plus one, or 0 when it is copied as is.
struct escapeTable {
  uint8_t slot[256] = {};
  constexpr escapeTable() {
    slot[static_cast<uint8_t>('&')] = 1;
    slot[static_cast<uint8_t>('\'')] = 2;
    slot[static_cast<uint8_t>('<')] = 3;
    slot[static_cast<uint8_t>('>')] = 4;
    slot[static_cast<uint8_t>('"')] = 5;
  }
};
constexpr escapeTable escapes;
constexpr std::string_view entities[6] = {"", "&amp;", "&#39;", "&lt;", "&gt;", "&#34;"};
// The longest entity.
constexpr std::size_t entityMax = 5;

// The scan for specials looks at several bytes at a time. The specials pair up under one OR
// mask each: '&' (0x26) and '\'' (0x27) both become 0x27 with bit 0 set, '<' (0x3C) and '>'
// (0x3E) both become 0x3E with bit 1 set, and no other byte does; '"' (0x22) stands alone. So
// three byte comparisons cover all five.
//
// Sixteen bytes at a time with SSE2 where the target has it; the portable word loop below takes
// the remainder there, and everything on targets without it (the browser build).
constexpr uint64_t ones = 0x0101010101010101u;
constexpr uint64_t highs = 0x8080808080808080u;
// Non-zero exactly when some byte of x is zero.
constexpr uint64_t zeroByte(uint64_t x) { return (x - ones) & ~x & highs; }
constexpr bool hasSpecial(uint64_t w) {
  return (zeroByte(w ^ (ones * 0x22)) | zeroByte((w | ones) ^ (ones * 0x27)) |
          zeroByte((w | (ones * 0x02)) ^ (ones * 0x3E))) != 0;
}

// Most strings are shorter than sixteen bytes or end in a partial block. Reading a whole block
// there cannot fault as long as it stays inside the page of its first byte; the bytes past the
// end are read but ignored. Sanitizer builds would (rightly) report such reads, so they take the
// exact loops instead.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool wideReads = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool wideReads = false;
#else
constexpr bool wideReads = true;
#endif
#else
constexpr bool wideReads = true;
#endif

[[maybe_unused]] bool blockInPage(const char* p) { return (reinterpret_cast<std::uintptr_t>(p) & 4095) <= 4096 - 16; }

#if defined(__SSE2__)
// One bit per byte of the block that is special.
unsigned specialBits(__m128i w) {
  const __m128i hit = _mm_or_si128(
      _mm_or_si128(_mm_cmpeq_epi8(w, _mm_set1_epi8(0x22)), _mm_cmpeq_epi8(_mm_or_si128(w, _mm_set1_epi8(0x01)), _mm_set1_epi8(0x27))),
      _mm_cmpeq_epi8(_mm_or_si128(w, _mm_set1_epi8(0x02)), _mm_set1_epi8(0x3E)));
  return static_cast<unsigned>(_mm_movemask_epi8(hit));
}
#endif

// The first special byte in [q, end), or end.
const char* findSpecial(const char* q, const char* end) {
#if defined(__SSE2__)
  while (end - q >= 16) {
    const unsigned bits = specialBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    if (bits != 0) return q + __builtin_ctz(bits);
    q += 16;
  }
  if (wideReads && q != end && blockInPage(q)) {
    const unsigned bits = specialBits(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q))) & ((1u << (end - q)) - 1);
    return bits != 0 ? q + __builtin_ctz(bits) : end;
  }
#endif
  for (;;) {
    while (end - q >= 8) {
      uint64_t w;
      std::memcpy(&w, q, 8);
      if (hasSpecial(w)) break;
      q += 8;
    }
    // At most eight bytes: the rest of the text, or the word that holds a special.
    const char* stop = end - q > 8 ? q + 8 : end;
    for (; q != stop; ++q) {
      if (escapes.slot[static_cast<uint8_t>(*q)] != 0) return q;
    }
    if (q == end) return end;
  }
}

// Appends into a std::string through a cursor. The string's size runs ahead of what has been
// written (the tail is scratch) until finish() trims it; sixteen bytes beyond `end_` are always
// there, so a short piece can be copied as one whole block.
class writer {
 public:
  writer(std::string& out, std::size_t hint) : out_(out) {
    const std::size_t used = out.size();
    const std::size_t want = used + hint + slack;
    // libc++'s reserve allocates exactly what it is asked for: keep growth geometric when the
    // buffer already holds earlier fragments.
    if (want > out.capacity()) out.reserve(std::max(want, 2 * out.capacity()));
    out.resize(want);
    p_ = out.data() + used;
    end_ = out.data() + out.size() - slack;
  }

  void finish() { out_.resize(static_cast<std::size_t>(p_ - out_.data())); }

  // Room for n more bytes.
  void need(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) grow(n);
  }

  // The put* calls write without checking; the caller has asked need() first.
  void put(char c) { *p_++ = c; }
  void put(const char* s, std::size_t n) {
    std::memcpy(p_, s, n);
    p_ += n;
  }
  void put(std::string_view s) { put(s.data(), s.size()); }
  // put() for text of the tree, mostly short: one block copy where the block can be read.
  void putText(const char* s, std::size_t n) {
#if defined(__SSE2__)
    if (wideReads && n <= 16 && blockInPage(s)) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
      p_ += n;
      return;
    }
#endif
    std::memcpy(p_, s, n);
    p_ += n;
  }
  void putText(std::string_view s) { putText(s.data(), s.size()); }

  void write(std::string_view s) {
    need(s.size());
    put(s);
  }

  void escaped(std::string_view s) {
    need(s.size());
    const char* q = s.data();
    const char* end = q + s.size();
    const char* run = q;
    for (;;) {
      q = findSpecial(q, end);
      putText(run, static_cast<std::size_t>(q - run));
      if (q == end) return;
      // Room for the entity and for whatever of the value is still to come.
      need(entityMax + static_cast<std::size_t>(end - q - 1));
      put(entities[escapes.slot[static_cast<uint8_t>(*q)]]);
      run = ++q;
    }
  }

 private:
  void grow(std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(p_ - out_.data());
    out_.resize(std::max(used + n + slack, 2 * out_.size()));
    p_ = out_.data() + used;
    end_ = out_.data() + out_.size() - slack;
  }

  static constexpr std::size_t slack = 16;
  std::string& out_;
  char* p_;
  char* end_;
};

// Tables keep their keys in ascending byte order already, so no key list has to be built and
// sorted.
void writeAttrs(writer& w, const AttrMap& table) {
  for (const auto& [k, v] : table) {
    w.need(k.size() + 3);
    w.put(' ');
    w.putText(k.view());
    w.put("=\"", 2);
    w.escaped(v);
    w.need(1);
    w.put('"');
  }
}

void writeNode(writer& w, const VNode& n) {
  if (n.Tag.empty()) {
    w.escaped(n.Text);
    return;
  }
  w.need(n.Tag.size() + 1);
  w.put('<');
  w.putText(n.Tag.view());
  writeAttrs(w, n.Attrs);
  writeAttrs(w, n.Props);
  w.need(1);
  w.put('>');
  if (isVoidTag(n.Tag)) return;
  if (!n.HTML.empty()) {
    w.write(n.HTML);
  } else {
    for (const Node& c : n.Children) {
      if (c) writeNode(w, *c);
    }
  }
  w.need(n.Tag.size() + 3);
  w.put("</", 2);
  w.putText(n.Tag.view());
  w.put('>');
}

}  // namespace

void AppendHTML(std::string& out, const VNode& root) {
  // El recorded each element's unescaped size as it built it, so no walk is needed to size the
  // buffer; escaping (and a node changed after it was built) only makes it grow.
  const std::size_t hint = internal::nodeAccess::size(root);
  writer w(out, hint + hint / 16);
  writeNode(w, root);
  w.finish();
}

std::string RenderHTML(const VNode& root) {
  std::string out;
  AppendHTML(out, root);
  return out;
}

std::string RenderHTML(const Node& root) {
  if (!root) return std::string();
  return RenderHTML(*root);
}

}  // namespace vorn::vdom
