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

#include "platform/text/html_escape.hpp"
#include "vdom/internal/node_access.hpp"
#include "vdom/render_html.hpp"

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

using text::FindHTMLSpecial;
using text::internal::BlockInPage;
using text::internal::kWideReads;

// Where the next byte goes and how far the buffer has room. It travels by value through the
// writing functions, so it stays in registers: a cursor kept in an object would be reloaded
// after every byte stored, since a char store may alias anything.
struct cursor {
  char* p;
  char* end;
};

// Appends into a std::string. The string's size runs ahead of what has been written (the tail
// is scratch) until finish() trims it; sixteen bytes beyond a cursor's `end` are always there,
// so a short piece can be copied as one whole block.
class buffer {
 public:
  explicit buffer(std::string& out) : out_(out) {}

  cursor start(std::size_t hint) {
    const std::size_t used = out_.size();
    const std::size_t want = used + hint + slack;
    // libc++'s reserve allocates exactly what it is asked for: keep growth geometric when the
    // buffer already holds earlier fragments.
    if (want > out_.capacity()) out_.reserve(std::max(want, 2 * out_.capacity()));
    out_.resize(want);
    return {out_.data() + used, out_.data() + out_.size() - slack};
  }

  void finish(cursor c) { out_.resize(static_cast<std::size_t>(c.p - out_.data())); }

  // A cursor with room for n more bytes.
  cursor grow(cursor c, std::size_t n) {
    const std::size_t used = static_cast<std::size_t>(c.p - out_.data());
    out_.resize(std::max(used + n + slack, 2 * out_.size()));
    return {out_.data() + used, out_.data() + out_.size() - slack};
  }

 private:
  static constexpr std::size_t slack = 16;
  std::string& out_;
};

// The writing steps. need() first; the put* calls then write without checking.
inline void need(buffer& b, cursor& c, std::size_t n) {
  if (static_cast<std::size_t>(c.end - c.p) < n) c = b.grow(c, n);
}
inline void put(cursor& c, char ch) { *c.p++ = ch; }
inline void put(cursor& c, const char* s, std::size_t n) {
  std::memcpy(c.p, s, n);
  c.p += n;
}
// put() for text of the tree, mostly short: one block copy where the block can be read.
inline void putText(cursor& c, const char* s, std::size_t n) {
#if defined(__SSE2__)
  if (kWideReads && n <= 16 && BlockInPage(s)) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(c.p), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)));
    c.p += n;
    return;
  }
#endif
  std::memcpy(c.p, s, n);
  c.p += n;
}
inline void putText(cursor& c, std::string_view s) { putText(c, s.data(), s.size()); }

cursor escapedRuns(buffer& b, cursor c, std::string_view s) {
  const char* q = s.data();
  const char* end = q + s.size();
  const char* run = q;
  for (;;) {
    q = FindHTMLSpecial(q, end);
    putText(c, run, static_cast<std::size_t>(q - run));
    if (q == end) return c;
    // Room for the entity and for whatever of the value is still to come.
    need(b, c, text::kHTMLEntityMax + static_cast<std::size_t>(end - q - 1));
    const std::string_view e = text::HTMLEntity(*q);
    put(c, e.data(), e.size());
    run = ++q;
  }
}

cursor escaped(buffer& b, cursor c, std::string_view s) {
  need(b, c, s.size());
#if defined(__SSE2__)
  // A value of one block (most keys and short texts): one load tells whether it needs
  // escaping, and the same block is the copy.
  if (kWideReads && s.size() <= 16 && BlockInPage(s.data())) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.data()));
    const unsigned mask = s.size() == 16 ? 0xFFFFu : (1u << s.size()) - 1;
    if ((text::internal::specialBits(block) & mask) == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(c.p), block);
      c.p += s.size();
      return c;
    }
  }
#endif
  return escapedRuns(b, c, s);
}

// A value of the tree: copied as it is when it was known clean when the node was built.
inline void value(buffer& b, cursor& c, const Str& s) {
  if (internal::strAccess::escapeFree(s)) {
    need(b, c, s.size());
    putText(c, s.view());
    return;
  }
  c = escaped(b, c, s.view());
}

// Tables keep their keys in ascending byte order already, so no key list has to be built and
// sorted.
inline void writeAttrs(buffer& b, cursor& c, const AttrMap& table) {
  for (const auto& [k, v] : table) {
    if (internal::strAccess::escapeFree(v)) {
      // Nothing to escape: the whole attribute is known long, one room check for all of it.
      need(b, c, k.size() + v.size() + 4);
      put(c, ' ');
      putText(c, k.view());
      put(c, "=\"", 2);
      putText(c, v.view());
      put(c, '"');
      continue;
    }
    need(b, c, k.size() + 3);
    put(c, ' ');
    putText(c, k.view());
    put(c, "=\"", 2);
    value(b, c, v);
    need(b, c, 1);
    put(c, '"');
  }
}

cursor writeNode(buffer& b, cursor c, const VNode& n) {
  if (n.Tag.empty()) {
    value(b, c, n.Text);
    return c;
  }
  need(b, c, n.Tag.size() + 1);
  put(c, '<');
  putText(c, n.Tag.view());
  writeAttrs(b, c, n.Attrs);
  // Few elements have properties: spare the rest a call.
  if (!n.Props.empty()) writeAttrs(b, c, n.Props);
  need(b, c, 1);
  put(c, '>');
  if (isVoidTag(n.Tag)) return c;
  if (!n.HTML.empty()) {
    need(b, c, n.HTML.size());
    put(c, n.HTML.data(), n.HTML.size());
  } else {
    // The children are read one after another as soon as the one before is written: ask for
    // all of them now, so that their loads overlap instead of each waiting its turn.
    for (const Node& k : n.Children) {
      __builtin_prefetch(k.get());
      // El puts an element's tag and tables right behind the node.
      __builtin_prefetch(reinterpret_cast<const char*>(k.get()) + sizeof(VNode));
    }
    for (const Node& k : n.Children) {
      if (!k) continue;
      // Text children are written here, without the call an element needs.
      if (k->Tag.empty()) {
        value(b, c, k->Text);
      } else {
        c = writeNode(b, c, *k);
      }
    }
  }
  need(b, c, n.Tag.size() + 3);
  put(c, "</", 2);
  putText(c, n.Tag.view());
  put(c, '>');
  return c;
}

}  // namespace

void AppendHTML(std::string& out, const VNode& root) {
  // El recorded each element's unescaped size as it built it, so no walk is needed to size the
  // buffer; escaping (and a node changed after it was built) only makes it grow.
  const std::size_t hint = internal::nodeAccess::size(root);
  buffer b(out);
  b.finish(writeNode(b, b.start(hint + hint / 16), root));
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
