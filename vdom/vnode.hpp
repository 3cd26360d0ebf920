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
// `items` is a `std::vector<Mod>`, a `std::vector<Node>` or a `Nodes`.
//
// Trees are built on one thread and never shared while being built; `RenderHTML` only reads, so
// many threads may serialise different trees at once.
//
// Ownership: a node and what El gave it live in the render memory of the thread that built it
// (see internal/render_memory.hpp) for exactly as long as a `Node` refers to it. A node may
// outlive its render, be read or extended (Children.push_back, Attrs["k"] = v) later, and be
// dropped on another thread; strings read out of it are views that last as long as the node
// (copy them into a std::string, or copy the Str, to keep them longer).
#pragma once

#include <atomic>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "vdom/flat_map.hpp"
#include "vdom/func.hpp"
#include "vdom/node.hpp"
#include "vdom/node_list.hpp"
#include "vdom/nodes.hpp"
#include "vdom/str.hpp"

namespace vorn::vdom {

// What an event handler receives. The browser runtime and the server-component endpoint each
// implement it; handlers only call these operations.
class Event {
 public:
  virtual ~Event() = default;
  // Asks the runtime that delivered the event to suppress its default action (for a click on a
  // link: following the link).
  virtual void PreventDefault() = 0;
  // The value that accompanies the event: for input and change events, the control's current
  // value; empty when there is none.
  virtual std::string Value() const = 0;
  // False for a click made with Ctrl, Meta, Shift or Alt held, or with another button than the
  // primary one: on a link those mean "new tab", "new window" or "download", which belong to the
  // browser. True for every other event, and wherever the runtime has no such keys (the server).
  virtual bool PlainClick() const { return true; }
};

// An event handler. Room for a component callback (a Func of the default size) and a few words
// besides, which is what the kit's handlers capture, so that none of them needs the heap.
using Handler = Func<void(Event&), 96>;

// Attributes or properties by name, in byte-wise key order.
using AttrMap = FlatMap<Str>;
// One handler per event name, in byte-wise name order.
using EventMap = FlatMap<Handler>;

namespace internal {
struct renderMemory;
}

// One node of the tree. An element has a non-empty `Tag`; a node with an empty `Tag` is a text
// node and only its `Text` is ever written. Nodes are open records: component code may read a
// finished node and append to `Children` (never an absent entry). Nodes are made only by El and
// Text (and the shortcuts), and referred to through `Node`.
struct VNode {
  // Element name as written ("div", "svg"); empty for a text node.
  Str Tag;
  // Text of a text node; never written for an element.
  Str Text;
  // Raw markup; when non-empty it replaces the element's children in every output.
  Str HTML;
  // HTML attributes, serialised in byte-wise key order.
  AttrMap Attrs;
  // Element properties (assigned as DOM properties by a live runtime, such as an input's
  // "value"); serialised as attributes after all of `Attrs`.
  AttrMap Props;
  // One handler per event name ("click", "input", ...); never serialised.
  EventMap Events;
  // Child nodes in document order; never holds nullptr.
  NodeList Children;
  // Per-node data of a runtime that mounts the node in a live document; empty when made and
  // never touched by this package.
  std::shared_ptr<void> Runtime;

  VNode(const VNode&) = delete;
  VNode& operator=(const VNode&) = delete;

 private:
  friend struct internal::nodeAccess;
  VNode() = default;
  ~VNode() = default;

  std::atomic<uint32_t> refs_{1};
  // The length of the node's markup before escaping, as El and Text left it: what the
  // serialiser reserves (a node changed later only makes its buffer grow once more).
  uint32_t size_ = 0;
  internal::renderMemory* memory_ = nullptr;
};

// Text that a modifier refers to where it is instead of keeping a copy of its own, for text
// that stays put at least until the El call that applies the modifier returns: a parameter or
// a props field of the component that calls El, an entry of a table that lives as long as the
// program. `Attr("class", Borrowed{cls})` inside El's argument list is always safe; a modifier
// made from it and kept past the text's end refers to freed memory. The node copies the text
// into its own memory either way.
struct Borrowed {
  std::string_view text;
};

namespace internal {

// Text a modifier carries until El applies it: a character array is read where it is (string
// literals, which is what nearly every key and class string is), anything else is held in a
// std::string of the modifier's own. El copies the text into the node's render memory either way.
class heldText {
 public:
  template <std::size_t N>
  heldText(const char (&a)[N]) noexcept : view_(a, lengthIn(a, N)) {}
  // A mutable array may change before El runs: copied.
  template <std::size_t N>
  heldText(char (&a)[N]) : owning_(true) { ::new (&own_) std::string(a); }
  template <class P>
  requires(std::is_same_v<P, const char*> || std::is_same_v<P, char*>)
      heldText(P s) : owning_(true) { ::new (&own_) std::string(s ? s : ""); }
  heldText(std::string&& s) noexcept : owning_(true) { ::new (&own_) std::string(std::move(s)); }
  heldText(const std::string& s) : owning_(true) { ::new (&own_) std::string(s); }
  heldText(std::string_view s) : owning_(true) { ::new (&own_) std::string(s); }
  heldText(const Str& s) : owning_(true) { ::new (&own_) std::string(s.view()); }
  heldText(Borrowed b) noexcept : view_(b.text) {}
  // Only the text actually held is moved: a view has no string at all.
  heldText(heldText&& o) noexcept : view_(o.view_), owning_(o.owning_) {
    if (owning_) ::new (&own_) std::string(std::move(o.own_));
  }
  heldText(const heldText& o) : view_(o.view_), owning_(o.owning_) {
    if (owning_) ::new (&own_) std::string(o.own_);
  }
  heldText& operator=(const heldText&) = delete;
  ~heldText() {
    if (owning_) own_.~basic_string();
  }

  std::string_view get() const noexcept { return owning_ ? std::string_view(own_) : view_; }

 private:
  // Up to the first NUL, and never past the array.
  static std::size_t lengthIn(const char* a, std::size_t n) noexcept {
    const char* nul = std::char_traits<char>::find(a, n, '\0');
    return nul ? static_cast<std::size_t>(nul - a) : n;
  }

  // The string exists only while owning_: the view form (nearly every key and class, all of
  // them literals) neither builds nor destroys one.
  union {
    std::string own_;
  };
  std::string_view view_;
  bool owning_ = false;
};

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

// How many entries of each kind one element's modifiers bring (upper bounds: a repeated key
// or an absent child takes no room in the end).
struct shape {
  uint32_t kids = 0, attrs = 0, props = 0, events = 0;
};
}  // namespace internal

class Mod;
namespace internal {
void applyMod(VNode& n, Mod&& m);
void applyMod(VNode& n, const Mod& m);
inline void measure(shape& s, const Mod& m);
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

inline void measure(shape& s, const Mod& m) {
  switch (m.m_.index()) {
    case 0: ++s.attrs; break;
    case 1: ++s.props; break;
    case 3: ++s.events; break;
    case 4: s.kids += std::get<4>(m.m_) ? 1 : 0; break;
    default: break;
  }
}
void measure(shape& s, const std::vector<Mod>& mods);
inline void measure(shape&, std::nullptr_t) {}
inline void measure(shape& s, const Node& c) { s.kids += c ? 1 : 0; }
inline void measure(shape& s, const std::vector<Node>& kids) { s.kids += static_cast<uint32_t>(kids.size()); }
inline void measure(shape& s, const Nodes& kids) { s.kids += static_cast<uint32_t>(kids.size()); }

void appendChild(VNode& n, Node&& c);
// Records the finished element's size for the serialiser.
void seal(VNode& n);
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
  internal::seal(*n);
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
