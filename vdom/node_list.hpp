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

#include "vdom/internal/array_core.hpp"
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
  NodeList(const NodeList& o) { a_.copyFrom(o.begin(), o.end()); }
  NodeList(NodeList&& o) noexcept : a_(std::move(o.a_)) {}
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
  void swap(NodeList& o) noexcept { a_.swap(o.a_); }

  Node* begin() noexcept { return a_.d; }
  Node* end() noexcept { return a_.d + a_.n; }
  const Node* begin() const noexcept { return a_.d; }
  const Node* end() const noexcept { return a_.d + a_.n; }
  std::size_t size() const noexcept { return a_.n; }
  std::size_t capacity() const noexcept { return a_.cap; }
  bool empty() const noexcept { return a_.n == 0; }
  Node& operator[](std::size_t i) noexcept { return a_.d[i]; }
  const Node& operator[](std::size_t i) const noexcept { return a_.d[i]; }
  Node& at(std::size_t i) {
    if (i >= a_.n) outOfRange();
    return a_.d[i];
  }
  const Node& at(std::size_t i) const {
    if (i >= a_.n) outOfRange();
    return a_.d[i];
  }
  Node& front() noexcept { return a_.d[0]; }
  const Node& front() const noexcept { return a_.d[0]; }
  Node& back() noexcept { return a_.d[a_.n - 1]; }
  const Node& back() const noexcept { return a_.d[a_.n - 1]; }

  void reserve(std::size_t want) {
    if (want > a_.cap) grow(want);
  }
  void push_back(const Node& c) {
    if (a_.n == a_.cap) grow(a_.n + 1);
    new (a_.d + a_.n++) Node(c);
  }
  void push_back(Node&& c) {
    if (a_.n == a_.cap) grow(a_.n + 1);
    new (a_.d + a_.n++) Node(std::move(c));
  }
  Node& emplace_back(Node c) {
    push_back(std::move(c));
    return back();
  }
  void pop_back() noexcept { a_.d[--a_.n].~Node(); }
  Node* erase(const Node* first, const Node* last) noexcept {
    Node* f = a_.d + (first - a_.d);
    Node* l = a_.d + (last - a_.d);
    Node* e = std::move(l, end(), f);
    for (Node* p = e; p != end(); ++p) p->~Node();
    a_.n = static_cast<uint32_t>(e - a_.d);
    return f;
  }
  Node* erase(const Node* pos) noexcept { return erase(pos, pos + 1); }
  void clear() noexcept { a_.clear(); }

 private:
  friend struct internal::listAccess;

  [[noreturn]] static void outOfRange() {
#if defined(__cpp_exceptions)
    throw std::out_of_range("vdom: child index out of range");
#else
    std::abort();
#endif
  }

  // A heap array of at least `want` entries: a list placed in render memory moves out of it
  // rather than past the room El gave it.
  void grow(std::size_t want) { a_.ownRoom(want); }

  internal::arrayCore<Node> a_;
};

}  // namespace vorn::vdom
