// The tables of a node (`Attrs`, `Props`, `Events`): a small array of (key, value) pairs kept
// sorted by key in byte-wise order, read like a std::map (iteration in key order, find, count,
// at, operator[]). Elements carry a handful of entries, so one contiguous array beats a tree of
// separately allocated entries for building, walking and dropping alike.
//
// El builds the array in the memory of the render, sized for the element's modifiers. A table
// changed afterwards (operator[], insert_or_assign, erase) moves to a heap array of its own.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#if defined(__cpp_exceptions)
#include <stdexcept>
#endif
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "vdom/str.hpp"

namespace vorn::vdom {

namespace internal {
struct tableAccess;
}

template <class V>
class FlatMap {
 public:
  using key_type = Str;
  using mapped_type = V;
  using value_type = std::pair<Str, V>;
  using iterator = value_type*;
  using const_iterator = const value_type*;
  using size_type = std::size_t;

  FlatMap() noexcept = default;
  FlatMap(const FlatMap& o) { copyFrom(o.begin(), o.end()); }
  FlatMap(FlatMap&& o) noexcept : d_(o.d_), n_(o.n_), cap_(o.cap_), heap_(o.heap_) { o.release(); }
  FlatMap& operator=(const FlatMap& o) {
    if (this != &o) {
      FlatMap t(o);
      swap(t);
    }
    return *this;
  }
  FlatMap& operator=(FlatMap&& o) noexcept {
    FlatMap t(std::move(o));
    swap(t);
    return *this;
  }
  ~FlatMap() { destroy(); }

  void swap(FlatMap& o) noexcept {
    std::swap(d_, o.d_);
    std::swap(n_, o.n_);
    const uint32_t cap = cap_, heap = heap_;
    cap_ = o.cap_;
    heap_ = o.heap_;
    o.cap_ = cap;
    o.heap_ = heap;
  }

  const_iterator begin() const noexcept { return d_; }
  const_iterator end() const noexcept { return d_ + n_; }
  iterator begin() noexcept { return d_; }
  iterator end() noexcept { return d_ + n_; }
  std::size_t size() const noexcept { return n_; }
  bool empty() const noexcept { return n_ == 0; }

  const_iterator find(std::string_view k) const noexcept {
    const value_type* at = lower(k);
    return at != end() && at->first.view() == k ? at : end();
  }
  iterator find(std::string_view k) noexcept {
    value_type* at = lower(k);
    return at != end() && at->first.view() == k ? at : end();
  }
  std::size_t count(std::string_view k) const noexcept { return find(k) != end() ? 1 : 0; }
  bool contains(std::string_view k) const noexcept { return count(k) != 0; }

  // The value under k, which must exist (as std::map::at).
  const V& at(std::string_view k) const {
    const_iterator it = find(k);
    if (it == end()) missing();
    return it->second;
  }
  V& at(std::string_view k) {
    iterator it = find(k);
    if (it == end()) missing();
    return it->second;
  }

  // The value under k, inserted empty when missing.
  V& operator[](std::string_view k) {
    value_type* at = lower(k);
    if (at != end() && at->first.view() == k) return at->second;
    return insertAt(static_cast<std::size_t>(at - d_), Str(k), V())->second;
  }

  template <class W>
  std::pair<iterator, bool> insert_or_assign(std::string_view k, W&& v) {
    value_type* at = lower(k);
    if (at != end() && at->first.view() == k) {
      at->second = std::forward<W>(v);
      return {at, false};
    }
    return {insertAt(static_cast<std::size_t>(at - d_), Str(k), V(std::forward<W>(v))), true};
  }

  template <class W>
  std::pair<iterator, bool> emplace(std::string_view k, W&& v) {
    value_type* at = lower(k);
    if (at != end() && at->first.view() == k) return {at, false};
    return {insertAt(static_cast<std::size_t>(at - d_), Str(k), V(std::forward<W>(v))), true};
  }

  std::size_t erase(std::string_view k) {
    iterator it = find(k);
    if (it == end()) return 0;
    std::move(it + 1, end(), it);
    d_[--n_].~value_type();
    return 1;
  }

  void clear() noexcept {
    for (std::size_t i = 0; i < n_; ++i) d_[i].~value_type();
    n_ = 0;
  }

  // Text tables convert to and from the std::map that wire records use.
  operator std::map<std::string, std::string>() const
      requires std::is_same_v<V, Str> {
    std::map<std::string, std::string> m;
    for (const value_type& e : *this) m.emplace_hint(m.end(), e.first.str(), e.second.str());
    return m;
  }
  FlatMap& operator=(const std::map<std::string, std::string>& m) requires std::is_same_v<V, Str> {
    clear();
    reserveHeap(m.size());
    for (const auto& [k, v] : m) new (d_ + n_++) value_type(Str(k), Str(v));
    return *this;
  }

  friend bool operator==(const FlatMap& a, const FlatMap& b) requires requires(const V& x) { x == x; }
  {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend struct internal::tableAccess;

  [[noreturn]] static void missing() {
#if defined(__cpp_exceptions)
    throw std::out_of_range("vdom: no entry with that key");
#else
    std::abort();
#endif
  }

  value_type* lower(std::string_view k) const noexcept {
    // Linear: tables hold a few entries, and the scan stays in one or two cache lines.
    value_type* p = d_;
    value_type* e = d_ + n_;
    while (p != e && before(p->first, k)) ++p;
    return p;
  }

  // a < k in byte-wise order. Keys of one element nearly always differ in their first byte, so
  // that byte decides before a call to memcmp is made.
  static bool before(const Str& a, std::string_view k) noexcept {
    if (!a.empty() && !k.empty() && a[0] != k[0]) {
      return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(k[0]);
    }
    return a.view() < k;
  }

  void copyFrom(const value_type* b, const value_type* e) {
    reserveHeap(static_cast<std::size_t>(e - b));
    for (; b != e; ++b) new (d_ + n_++) value_type(*b);
  }

  // Room for at least `want` entries in an array of this table's own.
  void reserveHeap(std::size_t want) {
    if (heap_ && want <= cap_) return;
    std::size_t cap = std::max<std::size_t>({want, 2 * static_cast<std::size_t>(cap_), 4});
    auto* d = static_cast<value_type*>(std::malloc(cap * sizeof(value_type)));
    if (d == nullptr) std::abort();
    for (std::size_t i = 0; i < n_; ++i) {
      new (d + i) value_type(std::move(d_[i]));
      d_[i].~value_type();
    }
    if (heap_) std::free(d_);
    d_ = d;
    cap_ = static_cast<uint32_t>(cap) & 0x7fffffffu;
    heap_ = 1;
  }

  value_type* insertAt(std::size_t i, Str&& k, V&& v) {
    if (!heap_ || n_ == cap_) reserveHeap(n_ + 1);
    if (i == n_) {
      new (d_ + n_) value_type(std::move(k), std::move(v));
    } else {
      new (d_ + n_) value_type(std::move(d_[n_ - 1]));
      std::move_backward(d_ + i, d_ + n_ - 1, d_ + n_);
      d_[i].first = std::move(k);
      d_[i].second = std::move(v);
    }
    ++n_;
    return d_ + i;
  }

  void destroy() noexcept {
    for (std::size_t i = 0; i < n_; ++i) d_[i].~value_type();
    if (heap_) std::free(d_);
  }

  void release() noexcept {
    d_ = nullptr;
    n_ = 0;
    cap_ = 0;
    heap_ = 0;
  }

  value_type* d_ = nullptr;
  uint32_t n_ = 0;
  // Room in the array, and whether the array is a heap block of this object's own (rather than
  // render memory): 16 bytes for the whole object, since every node carries four of them.
  uint32_t cap_ : 31 = 0;
  uint32_t heap_ : 1 = 0;
};

}  // namespace vorn::vdom
