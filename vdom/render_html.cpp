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
    if (kWideReads && n <= 16 && BlockInPage(s)) {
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
#if defined(__SSE2__)
    // A value of one block (most keys and short texts): one load tells whether it needs
    // escaping, and the same block is the copy.
    if (kWideReads && s.size() <= 16 && BlockInPage(q)) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      const unsigned mask = s.size() == 16 ? 0xFFFFu : (1u << s.size()) - 1;
      if ((text::internal::specialBits(block) & mask) == 0) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p_), block);
        p_ += s.size();
        return;
      }
    }
#endif
    const char* run = q;
    for (;;) {
      q = FindHTMLSpecial(q, end);
      putText(run, static_cast<std::size_t>(q - run));
      if (q == end) return;
      // Room for the entity and for whatever of the value is still to come.
      need(text::kHTMLEntityMax + static_cast<std::size_t>(end - q - 1));
      put(text::HTMLEntity(*q));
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
