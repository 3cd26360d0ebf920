// `Nodes`: a list of nodes handed to a component or to El as one argument (a caller's children).
// It is used like a std::vector<Node> (size, [], iteration, push_back, emplace_back, reserve,
// back, clear) and converts from one, but a braced list `{a, b, c}` moves its nodes in: a
// std::initializer_list can only be copied from, and copying a node reference changes its count
// twice (once in, once out again when the list goes). Up to four nodes live in the list itself,
// without a heap block. Entries may be nullptr (El skips them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "vdom/node.hpp"

namespace vorn::vdom {

class Nodes {
 public:
  using value_type = Node;
  using iterator = Node*;
  using const_iterator = const Node*;
  using size_type = std::size_t;

  Nodes() noexcept = default;
  // {a, b, c}: every argument is a Node or converts to one (nullptr); prvalues are moved in.
  template <class... A>
  requires(sizeof...(A) > 0 && (std::is_convertible_v<A&&, Node> && ...)) Nodes(A&&... nodes) {
    reserve(sizeof...(A));
    (put(std::forward<A>(nodes)), ...);
  }
  Nodes(const std::vector<Node>& v) {
    reserve(v.size());
    for (const Node& c : v) put(c);
  }
  Nodes(std::vector<Node>&& v) {
    reserve(v.size());
    for (Node& c : v) put(std::move(c));
    v.clear();
  }
  Nodes(const Nodes& o) {
    reserve(o.n_);
    for (const Node& c : o) put(c);
  }
  Nodes(Nodes&& o) noexcept { take(o); }
  Nodes& operator=(const Nodes& o) {
    if (this != &o) {
      Nodes t(o);
      clear();
      freeHeap();
      take(t);
    }
    return *this;
  }
  Nodes& operator=(Nodes&& o) noexcept {
    if (this != &o) {
      clear();
      freeHeap();
      take(o);
    }
    return *this;
  }
  ~Nodes() {
    clear();
    freeHeap();
  }

  iterator begin() noexcept { return d_; }
  iterator end() noexcept { return d_ + n_; }
  const_iterator begin() const noexcept { return d_; }
  const_iterator end() const noexcept { return d_ + n_; }
  std::size_t size() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }
  Node* data() noexcept { return d_; }
  const Node* data() const noexcept { return d_; }
  Node& operator[](std::size_t i) noexcept { return d_[i]; }
  const Node& operator[](std::size_t i) const noexcept { return d_[i]; }
  Node& front() noexcept { return d_[0]; }
  const Node& front() const noexcept { return d_[0]; }
  Node& back() noexcept { return d_[n_ - 1]; }
  const Node& back() const noexcept { return d_[n_ - 1]; }

  void reserve(std::size_t want) {
    if (want <= cap_) return;
    // Geometric, like a vector's growth, so that push_back in a loop stays linear.
    std::size_t cap = want > 2 * cap_ ? want : 2 * cap_;
    Node* d = static_cast<Node*>(std::malloc(cap * sizeof(Node)));
    if (d == nullptr) std::abort();
    for (uint32_t i = 0; i < n_; ++i) {
      ::new (d + i) Node(std::move(d_[i]));
      d_[i].~Node();
    }
    freeHeap();
    d_ = d;
    cap_ = static_cast<uint32_t>(cap);
  }
  void push_back(const Node& c) {
    if (n_ == cap_) reserve(n_ + 1);
    put(c);
  }
  void push_back(Node&& c) {
    if (n_ == cap_) reserve(n_ + 1);
    put(std::move(c));
  }
  template <class... A>
  Node& emplace_back(A&&... a) {
    if (n_ == cap_) reserve(n_ + 1);
    put(Node(std::forward<A>(a)...));
    return back();
  }
  void pop_back() noexcept { d_[--n_].~Node(); }
  void clear() noexcept {
    for (uint32_t i = 0; i < n_; ++i) d_[i].~Node();
    n_ = 0;
  }

  operator std::vector<Node>() const& { return std::vector<Node>(begin(), end()); }
  operator std::vector<Node>() && {
    std::vector<Node> v;
    v.reserve(n_);
    for (Node& c : *this) v.push_back(std::move(c));
    clear();
    return v;
  }

 private:
  static constexpr uint32_t inlineCount = 4;

  Node* inlineData() noexcept { return reinterpret_cast<Node*>(buf_); }
  bool onHeap() const noexcept { return d_ != reinterpret_cast<const Node*>(buf_); }

  // Within the room reserve() made.
  template <class A>
  void put(A&& c) {
    ::new (d_ + n_) Node(std::forward<A>(c));
    ++n_;
  }
  void freeHeap() noexcept {
    if (onHeap()) std::free(d_);
    d_ = inlineData();
    cap_ = inlineCount;
  }
  // Takes o's nodes into this empty list (o ends up empty, with its inline room).
  void take(Nodes& o) noexcept {
    if (o.onHeap()) {
      d_ = o.d_;
      n_ = o.n_;
      cap_ = o.cap_;
      o.d_ = o.inlineData();
      o.n_ = 0;
      o.cap_ = inlineCount;
      return;
    }
    for (uint32_t i = 0; i < o.n_; ++i) {
      ::new (d_ + n_++) Node(std::move(o.d_[i]));
      o.d_[i].~Node();
    }
    o.n_ = 0;
  }

  alignas(Node) unsigned char buf_[inlineCount * sizeof(Node)];
  Node* d_ = inlineData();
  uint32_t n_ = 0;
  uint32_t cap_ = inlineCount;
};

}  // namespace vorn::vdom
