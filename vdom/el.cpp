#include "vdom/el.hpp"

#include <cstring>
#include <string_view>

#include "vdom/internal/node_access.hpp"
#include "vdom/internal/render_memory.hpp"

namespace vorn::vdom {

Node Text(std::string_view s) {
  VNode* n = internal::newNode();
  internal::renderMemory* m = internal::nodeAccess::memory(*n);
  const internal::notedText t = internal::copyTextNoting(m, s);
  n->Text = internal::strAccess::view(t.text.data(), s.size(), t.escapeFree);
  internal::nodeAccess::size(*n) = static_cast<uint32_t>(s.size());
  return internal::nodeAccess::adopt(n);
}

namespace internal {

// Every part is a whole number of alignment units, so parts laid end to end stay aligned.
static_assert(sizeof(AttrMap::value_type) % partAlignment == 0);
static_assert(sizeof(EventMap::value_type) % partAlignment == 0);
static_assert(sizeof(Node) % partAlignment == 0);
// A table or child list is a pointer and two 32-bit words (see internal/array_core.hpp).
static_assert(sizeof(AttrMap) == sizeof(void*) + 8 && sizeof(NodeList) == sizeof(void*) + 8);

Node newElement(std::string_view tag, const shape& s) {
  VNode* n = newNode();
  renderMemory* m = nodeAccess::memory(*n);
  // The tables, the child list and the tag in one block: one bump of render memory, not five.
  const std::size_t attrs = s.attrs * sizeof(AttrMap::value_type);
  const std::size_t props = s.props * sizeof(AttrMap::value_type);
  const std::size_t events = s.events * sizeof(EventMap::value_type);
  const std::size_t kids = s.kids * sizeof(Node);
  char* at = static_cast<char*>(allocate(m, attrs + props + events + kids + tag.size()));
  tableAccess::placeAt(n->Attrs, at, s.attrs);
  at += attrs;
  tableAccess::placeAt(n->Props, at, s.props);
  at += props;
  tableAccess::placeAt(n->Events, at, s.events);
  at += events;
  listAccess::placeAt(n->Children, at, s.kids);
  at += kids;
  if (!tag.empty()) {
    std::memcpy(at, tag.data(), tag.size());
    n->Tag = strAccess::view(at, tag.size());
  }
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

Str viewIn(renderMemory* m, std::string_view s) {
  const notedText t = copyTextNoting(m, s);
  return strAccess::view(t.text.data(), s.size(), t.escapeFree);
}

template <class V>
void apply(VNode& n, V& m) {
  renderMemory* mem = nodeAccess::memory(n);
  std::visit(
      [&n, mem](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, attrMod>) {
          tableAccess::set(n.Attrs, k.k.get(), viewIn(mem, k.v.get()), mem);
        } else if constexpr (std::is_same_v<K, propMod>) {
          tableAccess::set(n.Props, k.k.get(), viewIn(mem, k.v.get()), mem);
        } else if constexpr (std::is_same_v<K, htmlMod>) {
          n.HTML = viewIn(mem, k.html.get());
        } else if constexpr (std::is_same_v<K, eventMod>) {
          tableAccess::set(n.Events, k.name.get(), take<Handler>(k.h), mem);
        } else {
          // An absent node is a component that chose to render nothing.
          if (k) listAccess::append(n.Children, Node(take<Node>(k)));
        }
      },
      m);
}
}  // namespace

void applyMod(VNode& n, Mod&& m) { apply(n, m.m_); }
void applyMod(VNode& n, const Mod& m) { apply(n, m.m_); }

void appendChild(VNode& n, Node&& c) { listAccess::append(n.Children, std::move(c)); }

void seal(VNode& n) {
  if (n.Tag.empty()) {
    nodeAccess::size(n) = static_cast<uint32_t>(n.Text.size());
    return;
  }
  std::size_t s = 2 * n.Tag.size() + 5;
  for (const auto& [k, v] : n.Attrs) s += k.size() + v.size() + 4;
  for (const auto& [k, v] : n.Props) s += k.size() + v.size() + 4;
  if (!n.HTML.empty()) {
    s += n.HTML.size();
  } else {
    for (const Node& c : n.Children) s += nodeAccess::size(*c);
  }
  nodeAccess::size(n) = s > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(s);
}

// El has already sized the tables and Children for every argument, so these only fill them.
void applyArg(VNode& n, const std::vector<Mod>& mods) {
  for (const Mod& m : mods) applyMod(n, m);
}
void applyArg(VNode& n, std::vector<Mod>&& mods) {
  for (Mod& m : mods) applyMod(n, std::move(m));
}
void applyArg(VNode& n, const std::vector<Node>& kids) {
  for (const Node& c : kids) {
    if (c) listAccess::append(n.Children, Node(c));
  }
}
void applyArg(VNode& n, std::vector<Node>&& kids) {
  for (Node& c : kids) {
    if (c) listAccess::append(n.Children, std::move(c));
  }
}

void applyArg(VNode& n, const Nodes& kids) {
  for (const Node& c : kids) {
    if (c) listAccess::append(n.Children, Node(c));
  }
}
void applyArg(VNode& n, Nodes&& kids) {
  for (Node& c : kids) {
    if (c) listAccess::append(n.Children, std::move(c));
  }
}

void measure(shape& s, const std::vector<Mod>& mods) {
  for (const Mod& m : mods) measure(s, m);
}

}  // namespace internal
}  // namespace vorn::vdom
