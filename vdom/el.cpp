#include "vdom/el.hpp"

#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/internal/html_scan.hpp"

#include "vdom/internal/node_access.hpp"
#include "vdom/internal/render_memory.hpp"

namespace vorn::vdom {

Node Text(std::string_view s) {
  VNode* n = internal::newNode();
  internal::renderMemory* m = internal::nodeAccess::memory(*n);
  const internal::notedText t = internal::copyTextNoting(m, s);
  internal::strAccess::setView(n->Text, t.text.data(), s.size(), t.escapeFree);
  internal::nodeAccess::size(*n) = static_cast<uint32_t>(s.size());
  return internal::nodeAccess::adopt(n);
}

namespace internal {

// Every part is a whole number of alignment units, so parts laid end to end stay aligned.
static_assert(sizeof(AttrMap::value_type) % partAlignment == 0);
static_assert(sizeof(EventMap::value_type) % partAlignment == 0);
static_assert(sizeof(Node) % partAlignment == 0);
static_assert(sizeof(VNode) % partAlignment == 0);
// A table or child list is a pointer and two 32-bit words (see internal/array_core.hpp).
static_assert(sizeof(AttrMap) == sizeof(void*) + 8 && sizeof(NodeList) == sizeof(void*) + 8);

Node newElement(std::string_view tag, const shape& s) {
  // The node, its tag, its tables and its child list in one block: one bump of render memory,
  // not six, and the tag the serialiser reads first sits right behind the node's own fields.
  const std::size_t tagRoom = (tag.size() + partAlignment - 1) & ~(partAlignment - 1);
  const std::size_t attrs = s.attrs * sizeof(AttrMap::value_type);
  const std::size_t props = s.props * sizeof(AttrMap::value_type);
  const std::size_t events = s.events * sizeof(EventMap::value_type);
  const std::size_t kids = s.kids * sizeof(Node);
  const std::size_t parts = tagRoom + attrs + props + events + kids;
  VNode* n = newNode(parts);
  char* at = reinterpret_cast<char*>(n) + sizeof(VNode);
  if (!tag.empty()) {
#if defined(__SSE2__)
    // Tags are short: one block, when the block can be read and the parts have room for it
    // (the tables are written over the rest of it afterwards).
    if (text::internal::kWideReads && tag.size() <= 16 && parts >= 16 && text::internal::BlockInPage(tag.data())) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_loadu_si128(reinterpret_cast<const __m128i*>(tag.data())));
    } else {
      std::memcpy(at, tag.data(), tag.size());
    }
#else
    std::memcpy(at, tag.data(), tag.size());
#endif
    strAccess::setView(n->Tag, at, tag.size());
  }
  at += tagRoom;
  tableAccess::placeAt(n->Attrs, at, s.attrs);
  at += attrs;
  tableAccess::placeAt(n->Props, at, s.props);
  at += props;
  tableAccess::placeAt(n->Events, at, s.events);
  at += events;
  listAccess::placeAt(n->Children, at, s.kids);
  // The start and end tags; El counts the rest as it fills the node.
  nodeAccess::size(*n) = static_cast<uint32_t>(2 * tag.size() + 5);
  return nodeAccess::adopt(n);
}

namespace {
// Shared by the copying and the moving form: the handler and the child are moved out only when
// the modifier itself is movable.
template <class Kind, class Src>
decltype(auto) take(Src& src) {
  if constexpr (std::is_const_v<Src>) {
    return static_cast<const Kind&>(src);
  } else {
    return static_cast<Kind&&>(src);
  }
}

// The serialiser's size hint grows as El fills the node, so that no walk over the finished node
// is needed. A key given twice counts twice: the hint may run over, never under, what El wrote.
inline void countSize(VNode& n, std::size_t bytes) {
  uint32_t& size = nodeAccess::size(n);
  size = bytes > UINT32_MAX - size ? UINT32_MAX : static_cast<uint32_t>(size + bytes);
}

inline void addChild(VNode& n, Node&& c) {
  countSize(n, nodeAccess::size(*c));
  listAccess::append(n.Children, std::move(c));
}

template <class V>
void apply(VNode& n, V& m) {
  renderMemory* mem = nodeAccess::memory(n);
  std::visit(
      [&n, mem](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, attrMod> || std::is_same_v<K, propMod>) {
          const std::string_view key = k.k.get();
          const std::string_view value = k.v.get();
          countSize(n, key.size() + value.size() + 4);
          const notedText copied = copyTextNoting(mem, value);
          textTableAccess::set(std::is_same_v<K, attrMod> ? n.Attrs : n.Props, key, copied.text, copied.escapeFree, mem);
        } else if constexpr (std::is_same_v<K, htmlMod>) {
          // Markup is written as it is, never escaped: a plain copy.
          const std::string_view html = k.html.get();
          countSize(n, html.size());
          n.HTML = strAccess::view(copyText(mem, html).data(), html.size());
        } else if constexpr (std::is_same_v<K, eventMod>) {
          tableAccess::set(n.Events, k.name.get(), take<Handler>(k.h), mem);
        } else {
          // An absent node is a component that chose to render nothing.
          if (k) addChild(n, Node(take<Node>(k)));
        }
      },
      m);
}
}  // namespace

void applyMod(VNode& n, Mod&& m) { apply(n, m.m_); }
void applyMod(VNode& n, const Mod& m) { apply(n, m.m_); }

void appendChild(VNode& n, Node&& c) { addChild(n, std::move(c)); }

// El has already sized the tables and Children for every argument, so these only fill them.
void applyArg(VNode& n, const std::vector<Mod>& mods) {
  for (const Mod& m : mods) applyMod(n, m);
}
void applyArg(VNode& n, std::vector<Mod>&& mods) {
  for (Mod& m : mods) applyMod(n, std::move(m));
}
void applyArg(VNode& n, const std::vector<Node>& kids) {
  for (const Node& c : kids) {
    if (c) addChild(n, Node(c));
  }
}
void applyArg(VNode& n, std::vector<Node>&& kids) {
  for (Node& c : kids) {
    if (c) addChild(n, std::move(c));
  }
}

void applyArg(VNode& n, const Nodes& kids) {
  for (const Node& c : kids) {
    if (c) addChild(n, Node(c));
  }
}
void applyArg(VNode& n, Nodes&& kids) {
  for (Node& c : kids) {
    if (c) addChild(n, std::move(c));
  }
}

void measure(shape& s, const std::vector<Mod>& mods) {
  for (const Mod& m : mods) measure(s, m);
}

}  // namespace internal
}  // namespace vorn::vdom
