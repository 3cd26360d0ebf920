#include "vdom/vnode.hpp"

#include <algorithm>
#include <string_view>

#include "vdom/internal/node_cache.hpp"

namespace vorn::vdom {

Mod Attr(std::string k, std::string v) { return Mod(std::in_place_type<internal::attrMod>, std::move(k), std::move(v)); }
Mod Prop(std::string k, std::string v) { return Mod(std::in_place_type<internal::propMod>, std::move(k), std::move(v)); }
Mod Raw(std::string html) { return Mod(std::in_place_type<internal::htmlMod>, std::move(html)); }

// A runtime calls whatever handler it finds; an empty std::function would abort the program
// (there are no exceptions to report it), so an absent callback becomes one that does nothing.
Mod On(std::string event, std::function<void()> h) {
  Handler wrapped = [h = std::move(h)](Event&) {
    if (h) h();
  };
  return Mod(std::in_place_type<internal::eventMod>, std::move(event), std::move(wrapped));
}

Mod OnEvent(std::string event, Handler h) {
  if (!h) h = [](Event&) {};
  return Mod(std::in_place_type<internal::eventMod>, std::move(event), std::move(h));
}

Node Text(std::string s) {
  Node n = internal::newNode();
  n->Text = std::move(s);
  return n;
}

namespace internal {

Node newElement(std::string tag) {
  Node n = newNode();
  n->Tag = std::move(tag);
  return n;
}

namespace {
// Shared by the copying and the moving form: `M` is `Mod&` or `const Mod&`, and the fields are
// moved out only in the first case.
template <class Kind, class Src>
decltype(auto) take(Src& src) {
  if constexpr (std::is_const_v<Src>) {
    return static_cast<const Kind&>(src);
  } else {
    return static_cast<Kind&&>(src);
  }
}

template <class V>
void apply(VNode& n, V& m) {
  std::visit(
      [&n](auto& k) {
        using K = std::remove_cvref_t<decltype(k)>;
        if constexpr (std::is_same_v<K, attrMod>) {
          setEntry(n.Attrs, take<std::string>(k.k), take<std::string>(k.v));
        } else if constexpr (std::is_same_v<K, propMod>) {
          setEntry(n.Props, take<std::string>(k.k), take<std::string>(k.v));
        } else if constexpr (std::is_same_v<K, htmlMod>) {
          n.HTML = take<std::string>(k.html);
        } else if constexpr (std::is_same_v<K, eventMod>) {
          n.Events.insert_or_assign(take<std::string>(k.name), take<Handler>(k.h));
        } else {
          // An absent node is a component that chose to render nothing.
          if (k) n.Children.push_back(take<Node>(k));
        }
      },
      m);
}
}  // namespace

void applyMod(VNode& n, Mod&& m) { apply(n, m.m_); }
void applyMod(VNode& n, const Mod& m) { apply(n, m.m_); }

// El has already sized Children for every argument, so these only append.
void applyArg(VNode& n, const std::vector<Mod>& mods) {
  for (const Mod& m : mods) applyMod(n, m);
}
void applyArg(VNode& n, std::vector<Mod>&& mods) {
  for (Mod& m : mods) applyMod(n, std::move(m));
}
void applyArg(VNode& n, const std::vector<Node>& kids) {
  for (const Node& c : kids) {
    if (c) n.Children.push_back(c);
  }
}
void applyArg(VNode& n, std::vector<Node>&& kids) {
  // Nothing allocated yet (El found no other children): the list's own buffer becomes
  // Children.
  if (n.Children.capacity() == 0) {
    n.Children = std::move(kids);
    n.Children.erase(std::remove(n.Children.begin(), n.Children.end(), nullptr), n.Children.end());
    return;
  }
  for (Node& c : kids) {
    if (c) n.Children.push_back(std::move(c));
  }
}

std::size_t childCount(const std::vector<Mod>& mods) {
  std::size_t k = 0;
  for (const Mod& m : mods) k += childCount(m);
  return k;
}

}  // namespace internal
}  // namespace vorn::vdom
