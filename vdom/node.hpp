// `Node`: a reference to a node of the tree, or nothing (nullptr: a component that renders
// nothing). Copies share the node; the node goes when the last reference does, on whichever
// thread that is. The count lives in the node itself.
#pragma once

#include <cstddef>
#include <utility>

namespace vorn::vdom {

struct VNode;

namespace internal {
void retain(VNode* n) noexcept;
void release(VNode* n) noexcept;
long useCount(const VNode* n) noexcept;
struct nodeAccess;
}  // namespace internal

class Node {
 public:
  constexpr Node() noexcept = default;
  constexpr Node(std::nullptr_t) noexcept {}
  Node(const Node& o) noexcept : p_(o.p_) {
    if (p_) internal::retain(p_);
  }
  Node(Node&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  Node& operator=(const Node& o) noexcept {
    Node t(o);
    swap(t);
    return *this;
  }
  Node& operator=(Node&& o) noexcept {
    Node t(std::move(o));
    swap(t);
    return *this;
  }
  Node& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  ~Node() {
    if (p_) internal::release(p_);
  }

  void swap(Node& o) noexcept { std::swap(p_, o.p_); }
  void reset() noexcept { Node().swap(*this); }

  VNode* get() const noexcept { return p_; }
  VNode* operator->() const noexcept { return p_; }
  VNode& operator*() const noexcept { return *p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // How many references share the node (0 for nullptr).
  long use_count() const noexcept { return p_ ? internal::useCount(p_) : 0; }

  friend bool operator==(const Node& a, const Node& b) noexcept { return a.p_ == b.p_; }
  friend bool operator==(const Node& a, std::nullptr_t) noexcept { return a.p_ == nullptr; }

 private:
  friend struct internal::nodeAccess;
  explicit Node(VNode* adopted) noexcept : p_(adopted) {}
  VNode* p_ = nullptr;
};

}  // namespace vorn::vdom
