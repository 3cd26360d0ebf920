// Building trees: `El` makes an element from its tag and modifiers (mod.hpp), `Text` a text
// node. A component is a plain function that returns a `Node` (or nullptr to render nothing).
// Modifiers are applied in order, so a later modifier overrides an earlier one for the same key:
//
//   using namespace vorn::vdom;
//   Node link = El("a", Attr("href", "/about"), Attr("class", "nav"),
//                  On("click", [] { ... }), Text("About & more"));
//   RenderHTML(link);  // <a class="nav" href="/about">About &amp; more</a>
//
// Lists built at run time pass as one argument: `El("ul", Attr("class", "x"), items)` where
// `items` is a `std::vector<Mod>`, a `std::vector<Node>` or a `Nodes`. The element shortcuts
// (`Div`, `Span`, ...) are in tags.hpp.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vdom/mod.hpp"
#include "vdom/node.hpp"
#include "vdom/nodes.hpp"
#include "vdom/vnode.hpp"

namespace vorn::vdom {

// A text node holding s (escaped when serialised).
Node Text(std::string_view s);

// What `El` and the shortcuts accept as one argument: a modifier (or anything that converts to
// one, such as a Node or nullptr), or a run-time list of modifiers or of nodes.
template <class M>
concept ModArg = std::convertible_to<M, Mod> ||
    std::same_as<std::remove_cvref_t<M>, std::vector<Mod>> ||
    std::same_as<std::remove_cvref_t<M>, std::vector<Node>> || std::same_as<std::remove_cvref_t<M>, Nodes>;

namespace internal {
// A new element named `tag` with room for what `s` counts, in the thread's render memory.
Node newElement(std::string_view tag, const shape& s);

void measure(shape& s, const std::vector<Mod>& mods);
inline void measure(shape&, std::nullptr_t) {}
inline void measure(shape& s, const Node& c) { s.kids += c ? 1 : 0; }
inline void measure(shape& s, const std::vector<Node>& kids) { s.kids += static_cast<uint32_t>(kids.size()); }
inline void measure(shape& s, const Nodes& kids) { s.kids += static_cast<uint32_t>(kids.size()); }

void appendChild(VNode& n, Node&& c);
inline void applyArg(VNode& n, Mod&& m) { applyMod(n, std::move(m)); }
inline void applyArg(VNode& n, const Mod& m) { applyMod(n, m); }
inline void applyArg(VNode&, std::nullptr_t) {}
inline void applyArg(VNode& n, const Node& c) {
  if (c) appendChild(n, Node(c));
}
inline void applyArg(VNode& n, Node&& c) {
  if (c) appendChild(n, std::move(c));
}
void applyArg(VNode& n, const std::vector<Mod>& mods);
void applyArg(VNode& n, std::vector<Mod>&& mods);
void applyArg(VNode& n, const std::vector<Node>& kids);
void applyArg(VNode& n, std::vector<Node>&& kids);
void applyArg(VNode& n, const Nodes& kids);
void applyArg(VNode& n, Nodes&& kids);
}  // namespace internal

// A new element named `tag` with every modifier applied in argument order. An empty tag makes a
// node that serialises as an (empty) text node.
template <ModArg... M>
Node El(std::string_view tag, M&&... mods) {
  // The node's tables and child list are allocated once, at their final size.
  internal::shape s;
  (internal::measure(s, mods), ...);
  Node n = internal::newElement(tag, s);
  (internal::applyArg(*n, std::forward<M>(mods)), ...);
  return n;
}

}  // namespace vorn::vdom
