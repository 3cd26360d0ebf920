// `Children` of a node: the child references in document order, read and extended like a
// std::vector<Node> (size, [], at, iteration, back, push_back, reserve, erase, clear).
//
// El builds the list in the memory of the render, sized exactly for the element's children. A
// list that grows later (a child appended to a finished node) moves to a heap array of its own,
// so appending works on any node, on any thread that holds the tree.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#if defined(__cpp_exceptions)
#include <stdexcept>
#endif
#include <utility>

#include "vdom/node.hpp"

namespace vorn::vdom {

namespace internal {
struct listAccess;
}

class NodeList {
 public:
  using value_type = Node;
  using iterator = Node*;
  using const_iterator = const Node*;
  using size_type = std::size_t;

  NodeList() noexcept = default;
  NodeList(const NodeList& o) {
    reserve(o.n_);
    for (const Node& c : o) new (d_ + n_++) Node(c);
  }
  NodeList(NodeList&& o) noexcept : d_(o.d_), n_(o.n_), cap_(o.cap_), heap_(o.heap_) {
    o.d_ = nullptr;
    o.n_ = 0;
    o.cap_ = 0;
    o.heap_ = 0;
  }
  NodeList& operator=(const NodeList& o) {
    if (this != &o) {
      NodeList t(o);
      swap(t);
    }
    return *this;
  }
  NodeList& operator=(NodeList&& o) noexcept {
    NodeList t(std::move(o));
    swap(t);
    return *this;
  }
  ~NodeList() {
    clear();
    if (heap_) std::free(d_);
  }

  void swap(NodeList& o) noexcept {
    std::swap(d_, o.d_);
    std::swap(n_, o.n_);
    const uint32_t cap = cap_, heap = heap_;
    cap_ = o.cap_;
    heap_ = o.heap_;
    o.cap_ = cap;
    o.heap_ = heap;
  }

  Node* begin() noexcept { return d_; }
  Node* end() noexcept { return d_ + n_; }
  const Node* begin() const noexcept { return d_; }
  const Node* end() const noexcept { return d_ + n_; }
  std::size_t size() const noexcept { return n_; }
  std::size_t capacity() const noexcept { return cap_; }
  bool empty() const noexcept { return n_ == 0; }
  Node& operator[](std::size_t i) noexcept { return d_[i]; }
  const Node& operator[](std::size_t i) const noexcept { return d_[i]; }
  Node& at(std::size_t i) {
    if (i >= n_) outOfRange();
    return d_[i];
  }
  const Node& at(std::size_t i) const {
    if (i >= n_) outOfRange();
    return d_[i];
  }
  Node& front() noexcept { return d_[0]; }
  const Node& front() const noexcept { return d_[0]; }
  Node& back() noexcept { return d_[n_ - 1]; }
  const Node& back() const noexcept { return d_[n_ - 1]; }

  void reserve(std::size_t want) {
    if (want > cap_) grow(want);
  }
  void push_back(const Node& c) {
    if (n_ == cap_) grow(n_ + 1);
    new (d_ + n_++) Node(c);
  }
  void push_back(Node&& c) {
    if (n_ == cap_) grow(n_ + 1);
    new (d_ + n_++) Node(std::move(c));
  }
  Node& emplace_back(Node c) {
    push_back(std::move(c));
    return back();
  }
  void pop_back() noexcept { d_[--n_].~Node(); }
  Node* erase(const Node* first, const Node* last) noexcept {
    Node* f = d_ + (first - d_);
    Node* l = d_ + (last - d_);
    Node* e = std::move(l, end(), f);
    for (Node* p = e; p != end(); ++p) p->~Node();
    n_ = static_cast<uint32_t>(e - d_);
    return f;
  }
  Node* erase(const Node* pos) noexcept { return erase(pos, pos + 1); }
  void clear() noexcept {
    for (std::size_t i = 0; i < n_; ++i) d_[i].~Node();
    n_ = 0;
  }

 private:
  friend struct internal::listAccess;

  [[noreturn]] static void outOfRange() {
#if defined(__cpp_exceptions)
    throw std::out_of_range("vdom: child index out of range");
#else
    std::abort();
#endif
  }

  // A heap array of at least `want` entries, growing geometrically; the render memory a list
  // was built in is never resized.
  void grow(std::size_t want) {
    std::size_t cap = std::max<std::size_t>({want, 2 * static_cast<std::size_t>(cap_), 4});
    auto* d = static_cast<Node*>(std::malloc(cap * sizeof(Node)));
    if (d == nullptr) std::abort();
    for (std::size_t i = 0; i < n_; ++i) {
      new (d + i) Node(std::move(d_[i]));
      d_[i].~Node();
    }
    if (heap_) std::free(d_);
    d_ = d;
    cap_ = static_cast<uint32_t>(cap) & 0x7fffffffu;
    heap_ = 1;
  }

  Node* d_ = nullptr;
  uint32_t n_ = 0;
  // Room in the array, and whether the array is a heap block of this object's own (rather than
  // render memory): 16 bytes for the whole object, since every node carries four of them.
  uint32_t cap_ : 31 = 0;
  uint32_t heap_ : 1 = 0;
};

}  // namespace vorn::vdom
