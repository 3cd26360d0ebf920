// Modifiers: the changes El applies to the element it builds (attributes, properties, raw
// markup, event handlers and child nodes), all travelling in one argument list.
//
//   El("a", Attr("href", "/about"), Attr("class", "nav"), On("click", [] { ... }),
//      Text("About & more"))
//
// The set of kinds is closed: other packages get modifiers only from `Attr`, `Prop`, `Raw`,
// `On`, `OnEvent`, or by passing a `Node` (which appends it as a child; nullptr appends
// nothing). Their text arguments take any text source (see held_text.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>
#include <variant>

#include "vdom/event.hpp"
#include "vdom/func.hpp"
#include "vdom/held_text.hpp"
#include "vdom/node.hpp"

namespace vorn::vdom {

namespace internal {

struct attrMod {
  attrMod(heldText&& key, heldText&& value) : k(std::move(key)), v(std::move(value)) {}
  heldText k, v;
};
struct propMod {
  propMod(heldText&& key, heldText&& value) : k(std::move(key)), v(std::move(value)) {}
  heldText k, v;
};
struct htmlMod {
  explicit htmlMod(heldText&& markup) : html(std::move(markup)) {}
  heldText html;
};
struct eventMod {
  eventMod(heldText&& event, Handler&& handler) : name(std::move(event)), h(std::move(handler)) {}
  heldText name;
  Handler h;
};

using modKind = std::variant<attrMod, propMod, htmlMod, eventMod, Node>;

// The position of kind K in modKind, for a switch over a modifier's kind that names kinds by
// type: reordering the variant changes the numbers, never what a case does.
template <class K, class V>
struct kindIndexIn;
template <class K, class... A>
struct kindIndexIn<K, std::variant<A...>> {
  static constexpr std::size_t value = [] {
    constexpr bool same[] = {std::is_same_v<K, A>...};
    std::size_t i = 0;
    while (i < sizeof...(A) && !same[i]) ++i;
    return i;
  }();
  static_assert(value < sizeof...(A), "not a modifier kind");
};
template <class K>
inline constexpr std::size_t kindIndex = kindIndexIn<K, modKind>::value;

// How many entries of each kind one element's modifiers bring (upper bounds: a repeated key
// or an absent child takes no room in the end).
struct shape {
  uint32_t kids = 0, attrs = 0, props = 0, events = 0;
};

}  // namespace internal

struct VNode;
class Mod;
namespace internal {
void applyMod(VNode& n, Mod&& m);
void applyMod(VNode& n, const Mod& m);
inline void measure(shape& s, const Mod& m);
}  // namespace internal

// A modifier: one change to the element being built.
class Mod {
 public:
  Mod(Node child) : m_(std::move(child)) {}
  Mod(std::nullptr_t) : m_(Node()) {}

 private:
  template <class K, class... A>
  explicit Mod(std::in_place_type_t<K> k, A&&... a) : m_(k, std::forward<A>(a)...) {}
  internal::modKind m_;

  friend Mod Attr(internal::heldText k, internal::heldText v);
  friend Mod Prop(internal::heldText k, internal::heldText v);
  friend Mod Raw(internal::heldText html);
  friend Mod On(internal::heldText event, std::function<void()> h);
  friend Mod OnEvent(internal::heldText event, Handler h);
  friend void internal::applyMod(VNode& n, Mod&& m);
  friend void internal::applyMod(VNode& n, const Mod& m);
  friend void internal::measure(internal::shape& s, const Mod& m);
};

// Sets attribute k to v (a later Attr with the same key replaces it; values never merge).
// Inline, so that the modifier is built in place where El's argument list asks for it.
inline Mod Attr(internal::heldText k, internal::heldText v) {
  return Mod(std::in_place_type<internal::attrMod>, std::move(k), std::move(v));
}
// Sets property k to v.
inline Mod Prop(internal::heldText k, internal::heldText v) {
  return Mod(std::in_place_type<internal::propMod>, std::move(k), std::move(v));
}
// Sets the element's raw markup, written verbatim in place of its children.
inline Mod Raw(internal::heldText html) { return Mod(std::in_place_type<internal::htmlMod>, std::move(html)); }
// Handler for `event` that ignores the Event it receives (clicks).
Mod On(internal::heldText event, std::function<void()> h);
// Handler for `event` that receives the Event (inputs, link navigation). `On` and `OnEvent`
// share one slot per event name: the last one applied wins. An empty function given to either
// is stored as a handler that does nothing.
Mod OnEvent(internal::heldText event, Handler h);

// On for a lambda or other function object (a Func<void()> among them): it goes straight into
// the handler, without a std::function<void()> in between. An empty callback is a handler that
// does nothing, as with the other form.
template <class F>
requires(std::is_class_v<std::remove_cvref_t<F>> &&
         !std::is_same_v<std::remove_cvref_t<F>, std::function<void()>> &&
         std::is_invocable_r_v<void, std::remove_cvref_t<F>&>)
    Mod On(internal::heldText event, F&& h) {
  if constexpr (internal::isNullable<std::remove_cvref_t<F>>::value) {
    if (!h) return OnEvent(std::move(event), Handler());
  }
  return OnEvent(std::move(event), Handler([h = std::forward<F>(h)](Event&) mutable { h(); }));
}

namespace internal {
// Counts what m brings into s.
inline void measure(shape& s, const Mod& m) {
  switch (m.m_.index()) {
    case kindIndex<attrMod>: ++s.attrs; break;
    case kindIndex<propMod>: ++s.props; break;
    case kindIndex<eventMod>: ++s.events; break;
    case kindIndex<Node>: s.kids += *std::get_if<Node>(&m.m_) ? 1 : 0; break;
    default: break;  // raw markup takes no room of its own
  }
}
}  // namespace internal

}  // namespace vorn::vdom
