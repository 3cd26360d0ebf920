// Virtual DOM nodes, the modifiers that build them, and HTML serialisation.
//
// A component is a plain function that returns a `Node` (or nullptr to render nothing). Every
// element is made by `El(tag, mods...)`; the modifiers (attributes, properties, event handlers,
// raw markup and child nodes) all travel in the same argument list and are applied in order, so
// a later modifier overrides an earlier one for the same key:
//
//   using namespace vorn::vdom;
//   Node link = El("a", Attr("href", "/about"), Attr("class", "nav"),
//                  On("click", [] { ... }), Text("About & more"));
//   RenderHTML(link);  // <a class="nav" href="/about">About &amp; more</a>
//
// Lists built at run time pass as one argument: `El("ul", Attr("class", "x"), items)` where
// `items` is a `std::vector<Mod>` or a `std::vector<Node>`.
//
// Trees are built on one thread and never shared while being built; `RenderHTML` only reads, so
// many threads may serialise different trees at once.
#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace vorn::vdom {

// What an event handler receives. The browser runtime and the server-component endpoint each
// implement it; handlers only call these two operations.
class Event {
 public:
  virtual ~Event() = default;
  // Asks the runtime that delivered the event to suppress its default action (for a click on a
  // link: following the link).
  virtual void PreventDefault() = 0;
  // The value that accompanies the event: for input and change events, the control's current
  // value; empty when there is none.
  virtual std::string Value() const = 0;
};

// An event handler.
using Handler = std::function<void(Event&)>;

struct VNode;
// A node reference; nullptr means "absent" (a component that renders nothing).
using Node = std::shared_ptr<VNode>;

// One node of the tree. An element has a non-empty `Tag`; a node with an empty `Tag` is a text
// node and only its `Text` is ever written. Nodes are open records: component code may read a
// finished node and append to `Children` (never an absent entry).
struct VNode {
  // Element name as written ("div", "svg"); empty for a text node.
  std::string Tag;
  // Text of a text node; never written for an element.
  std::string Text;
  // Raw markup; when non-empty it replaces the element's children in every output.
  std::string HTML;
  // HTML attributes, serialised in byte-wise key order.
  std::map<std::string, std::string> Attrs;
  // Element properties (assigned as DOM properties by a live runtime, such as an input's
  // "value"); serialised as attributes after all of `Attrs`.
  std::map<std::string, std::string> Props;
  // One handler per event name ("click", "input", ...); never serialised.
  std::map<std::string, Handler> Events;
  // Child nodes in document order; never holds nullptr.
  std::vector<Node> Children;
  // Per-node data of a runtime that mounts the node in a live document; empty when made and
  // never touched by this package.
  std::shared_ptr<void> Runtime;
};

class Mod;
namespace internal {
// Constructed in place inside a Mod, so that each string is moved exactly once on its way in.
struct attrMod {
  attrMod(std::string&& key, std::string&& value) : k(std::move(key)), v(std::move(value)) {}
  std::string k, v;
};
struct propMod {
  propMod(std::string&& key, std::string&& value) : k(std::move(key)), v(std::move(value)) {}
  std::string k, v;
};
struct htmlMod {
  explicit htmlMod(std::string&& markup) : html(std::move(markup)) {}
  std::string html;
};
struct eventMod {
  eventMod(std::string&& event, Handler&& handler) : name(std::move(event)), h(std::move(handler)) {}
  std::string name;
  Handler h;
};
void applyMod(VNode& n, Mod&& m);
void applyMod(VNode& n, const Mod& m);
inline std::size_t childCount(const Mod& m);
}  // namespace internal

// A modifier: one change to the element being built. The set of kinds is closed: other
// packages get modifiers only from `Attr`, `Prop`, `Raw`, `On`, `OnEvent`, or by passing a
// `Node` (which appends it as a child; nullptr appends nothing).
class Mod {
 public:
  Mod(Node child) : m_(std::move(child)) {}
  Mod(std::nullptr_t) : m_(Node()) {}

 private:
  using kind = std::variant<internal::attrMod, internal::propMod, internal::htmlMod,
                            internal::eventMod, Node>;
  template <class K, class... A>
  explicit Mod(std::in_place_type_t<K> k, A&&... a) : m_(k, std::forward<A>(a)...) {}
  kind m_;

  friend Mod Attr(std::string k, std::string v);
  friend Mod Prop(std::string k, std::string v);
  friend Mod Raw(std::string html);
  friend Mod On(std::string event, std::function<void()> h);
  friend Mod OnEvent(std::string event, Handler h);
  friend void internal::applyMod(VNode& n, Mod&& m);
  friend void internal::applyMod(VNode& n, const Mod& m);
  friend std::size_t internal::childCount(const Mod& m);
};

// Sets attribute k to v (a later Attr with the same key replaces it; values never merge).
Mod Attr(std::string k, std::string v);
// Sets property k to v.
Mod Prop(std::string k, std::string v);
// Sets the element's raw markup, written verbatim in place of its children.
Mod Raw(std::string html);
// Handler for `event` that ignores the Event it receives (clicks).
Mod On(std::string event, std::function<void()> h);
// Handler for `event` that receives the Event (inputs, link navigation). `On` and `OnEvent`
// share one slot per event name: the last one applied wins. An empty function given to either
// is stored as a handler that does nothing.
Mod OnEvent(std::string event, Handler h);

// On for a lambda or other function object: it goes straight into the handler, without a
// std::function<void()> in between (one allocation per handler instead of two).
template <class F>
  requires(std::is_class_v<std::remove_cvref_t<F>> &&
           !std::is_same_v<std::remove_cvref_t<F>, std::function<void()>> &&
           std::is_invocable_r_v<void, std::remove_cvref_t<F>&>)
Mod On(std::string event, F&& h) {
  return OnEvent(std::move(event), Handler([h = std::forward<F>(h)](Event&) mutable { h(); }));
}

// A text node holding s (escaped when serialised).
Node Text(std::string s);

// What `El` and the shortcuts accept as one argument: a modifier (or anything that converts to
// one, such as a Node or nullptr), or a run-time list of modifiers or of nodes.
template <class M>
concept ModArg = std::convertible_to<M, Mod> ||
                 std::same_as<std::remove_cvref_t<M>, std::vector<Mod>> ||
                 std::same_as<std::remove_cvref_t<M>, std::vector<Node>>;

namespace internal {
Node newElement(std::string tag);
inline void applyArg(VNode& n, Mod&& m) { applyMod(n, std::move(m)); }
inline void applyArg(VNode& n, const Mod& m) { applyMod(n, m); }
inline void applyArg(VNode& n, std::nullptr_t) {}
inline void applyArg(VNode& n, const Node& c) {
  if (c) n.Children.push_back(c);
}
inline void applyArg(VNode& n, Node&& c) {
  if (c) n.Children.push_back(std::move(c));
}
void applyArg(VNode& n, const std::vector<Mod>& mods);
void applyArg(VNode& n, std::vector<Mod>&& mods);
void applyArg(VNode& n, const std::vector<Node>& kids);
void applyArg(VNode& n, std::vector<Node>&& kids);
// Room for exactly `n` children in an empty Children.
void reserveChildren(std::vector<Node>& children, std::size_t n);

// How many children one argument of El adds (absent nodes add none).
inline std::size_t childCount(const Mod& m) {
  const Node* c = std::get_if<Node>(&m.m_);
  return c && *c ? 1 : 0;
}
std::size_t childCount(const std::vector<Mod>& mods);
inline std::size_t childCount(std::nullptr_t) { return 0; }
inline std::size_t childCount(const Node& c) { return c ? 1 : 0; }
inline std::size_t childCount(const std::vector<Node>& kids) { return kids.size(); }

// An argument that is a list of nodes passed by value: El may adopt its buffer as Children.
template <class M>
inline constexpr bool adoptable = std::is_same_v<M, std::vector<Node>>;
template <class M>
std::size_t adoptableCount(const M& m) {
  if constexpr (adoptable<M>) {
    return m.size();
  } else {
    return 0;
  }
}
}  // namespace internal

// A new element named `tag` with every modifier applied in argument order. An empty tag makes a
// node that serialises as an (empty) text node.
template <ModArg... M>
Node El(std::string tag, M&&... mods) {
  Node n = internal::newElement(std::move(tag));
  if constexpr (sizeof...(M) > 0) {
    // Children is allocated once, at its final size. When all children come from one list of
    // nodes passed by value, that list's own buffer becomes Children instead (applyArg adopts
    // it into an unallocated Children), which costs no allocation at all.
    const std::size_t all = (std::size_t{0} + ... + internal::childCount(mods));
    constexpr int lists = (0 + ... + (internal::adoptable<M> ? 1 : 0));
    bool adopt = false;
    if constexpr (lists == 1) adopt = all == (std::size_t{0} + ... + internal::adoptableCount(mods));
    if (all > 0 && !adopt) internal::reserveChildren(n->Children, all);
  }
  (internal::applyArg(*n, std::forward<M>(mods)), ...);
  return n;
}

// The tree as an HTML fragment: no doctype, no added whitespace. Text and attribute values are
// escaped (& ' < > " become &amp; &#39; &lt; &gt; &#34;; every other byte is copied); tags and
// attribute names are written as they are. Attributes come in byte-wise key order, then the
// properties in the same order. "br", "hr", "img", "input", "meta" and "link" (exactly, case
// sensitive) are written as a start tag only. Handlers and `Runtime` are never written. A null
// root gives the empty string.
std::string RenderHTML(const Node& root);
std::string RenderHTML(const VNode& root);
// Appends the fragment to `out` (what RenderHTML does into a fresh buffer).
void AppendHTML(std::string& out, const VNode& root);

}  // namespace vorn::vdom
