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

#include "vdom/internal/array_core.hpp"
#include "vdom/str.hpp"

namespace vorn::vdom {

namespace internal {
struct tableAccess;
struct textTableAccess;
}  // namespace internal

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
  FlatMap(const FlatMap& o) { a_.copyFrom(o.begin(), o.end()); }
  FlatMap(FlatMap&& o) noexcept : a_(std::move(o.a_)) {}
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
  void swap(FlatMap& o) noexcept { a_.swap(o.a_); }

  const_iterator begin() const noexcept { return a_.d; }
  const_iterator end() const noexcept { return a_.d + a_.n; }
  iterator begin() noexcept { return a_.d; }
  iterator end() noexcept { return a_.d + a_.n; }
  std::size_t size() const noexcept { return a_.n; }
  bool empty() const noexcept { return a_.n == 0; }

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
    return insertAt(static_cast<std::size_t>(at - a_.d), Str(k), V())->second;
  }

  template <class W>
  std::pair<iterator, bool> insert_or_assign(std::string_view k, W&& v) {
    value_type* at = lower(k);
    if (at != end() && at->first.view() == k) {
      at->second = std::forward<W>(v);
      return {at, false};
    }
    return {insertAt(static_cast<std::size_t>(at - a_.d), Str(k), V(std::forward<W>(v))), true};
  }

  template <class W>
  std::pair<iterator, bool> emplace(std::string_view k, W&& v) {
    value_type* at = lower(k);
    if (at != end() && at->first.view() == k) return {at, false};
    return {insertAt(static_cast<std::size_t>(at - a_.d), Str(k), V(std::forward<W>(v))), true};
  }

  std::size_t erase(std::string_view k) {
    iterator it = find(k);
    if (it == end()) return 0;
    std::move(it + 1, end(), it);
    a_.d[--a_.n].~value_type();
    return 1;
  }

  void clear() noexcept { a_.clear(); }

  // Text tables convert to and from the std::map that wire records use.
  operator std::map<std::string, std::string>() const
      requires std::is_same_v<V, Str> {
    std::map<std::string, std::string> m;
    for (const value_type& e : *this) m.emplace_hint(m.end(), e.first.str(), e.second.str());
    return m;
  }
  FlatMap& operator=(const std::map<std::string, std::string>& m) requires std::is_same_v<V, Str> {
    clear();
    a_.ownRoom(m.size());
    for (const auto& [k, v] : m) new (a_.d + a_.n++) value_type(Str(k), Str(v));
    return *this;
  }

  friend bool operator==(const FlatMap& a, const FlatMap& b) requires requires(const V& x) { x == x; }
  {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
  }

 private:
  friend struct internal::tableAccess;
  friend struct internal::textTableAccess;

  [[noreturn]] static void missing() {
#if defined(__cpp_exceptions)
    throw std::out_of_range("vdom: no entry with that key");
#else
    std::abort();
#endif
  }

  value_type* lower(std::string_view k) const noexcept {
    // Linear: tables hold a few entries, and the scan stays in one or two cache lines.
    value_type* p = a_.d;
    value_type* e = a_.d + a_.n;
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

  value_type* insertAt(std::size_t i, Str&& k, V&& v) {
    if (!a_.heap || a_.n == a_.cap) a_.ownRoom(a_.n + 1);
    if (i == a_.n) {
      new (a_.d + a_.n) value_type(std::move(k), std::move(v));
    } else {
      new (a_.d + a_.n) value_type(std::move(a_.d[a_.n - 1]));
      std::move_backward(a_.d + i, a_.d + a_.n - 1, a_.d + a_.n);
      a_.d[i].first = std::move(k);
      a_.d[i].second = std::move(v);
    }
    ++a_.n;
    return a_.d + i;
  }

  internal::arrayCore<value_type> a_;
};

}  // namespace vorn::vdom
