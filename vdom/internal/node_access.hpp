// The package's own access to what nodes, node references, tables and child lists keep private:
// construction in render memory, the reference count, and arrays placed in render memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "vdom/internal/render_memory.hpp"
#include "vdom/vnode.hpp"

namespace vorn::vdom::internal {

struct nodeAccess {
  static VNode* construct(void* at, renderMemory* m) {
    // Default-initialised: every member has its own initialiser, so nothing is zeroed twice.
    VNode* n = ::new (at) VNode;
    n->memory_ = m;
    return n;
  }
  static void destroy(VNode* n) noexcept { n->~VNode(); }
  static Node adopt(VNode* n) noexcept { return Node(n); }
  static std::atomic<uint32_t>& refs(VNode& n) noexcept { return n.refs_; }
  static renderMemory* memory(const VNode& n) noexcept { return n.memory_; }
  static uint32_t& size(VNode& n) noexcept { return n.size_; }
  static uint32_t size(const VNode& n) noexcept { return n.size_; }
};

struct tableAccess {
  // Gives an empty table the array of `cap` entries at `at`, room in render memory aligned for
  // a node part.
  template <class V>
  static void placeAt(FlatMap<V>& t, void* at, uint32_t cap) {
    t.a_.placeAt(at, cap);
  }

  // t[k] = v while El builds the node: the entry replaces one of the same key or goes in at its
  // place in key order, within the room `place` made.
  template <class V, class W>
  static void set(FlatMap<V>& t, std::string_view k, W&& v, renderMemory* m) {
    auto* at = t.lower(k);
    if (at != t.end() && at->first.view() == k) {
      at->second = std::forward<W>(v);
      return;
    }
    if (t.a_.heap || t.a_.n == t.a_.cap) {
      // Only a table changed after El finished gets here.
      t.insert_or_assign(k, std::forward<W>(v));
      return;
    }
    auto* e = t.a_.d + t.a_.n;
    if (at == e) {
      ::new (e) typename FlatMap<V>::value_type(strAccess::view(copyText(m, k).data(), k.size()), std::forward<W>(v));
    } else {
      ::new (e) typename FlatMap<V>::value_type(std::move(e[-1]));
      std::move_backward(at, e - 1, e);
      at->first = strAccess::view(copyText(m, k).data(), k.size());
      at->second = std::forward<W>(v);
    }
    ++t.a_.n;
  }
};

// t[k] = v for a table El fills, where v is text already in render memory; `escapeFree` says
// what the copy found. The common case (a new key, room left) stays small enough to inline: a
// replaced key and a table changed after El finished go out of line.
struct textTableAccess {
  static void set(AttrMap& t, std::string_view k, std::string_view v, bool escapeFree, renderMemory* m) {
    using entry = AttrMap::value_type;
    if (t.a_.heap || t.a_.n == t.a_.cap) {
      setSlow(t, k, v, escapeFree, m);
      return;
    }
    // Components nearly always name an element's keys in ascending order, or name few of
    // them: the scan runs from the end, so the common case (a new last key) costs one
    // comparison instead of one per key already set.
    entry* const d = t.a_.d;
    entry* const e = d + t.a_.n;
    entry* at = e;
    for (; at != d; --at) {
      const int c = order(k, at[-1].first);
      if (c > 0) break;
      if (c == 0) {
        // A key given twice: the later value replaces the earlier one.
        setSlow(t, k, v, escapeFree, m);
        return;
      }
    }
    const std::string_view key = copyText(m, k);
    // Every entry of a table El is filling is a pair of views it made itself, which hold
    // nothing that points into the entry: moving them up is a plain move of their bytes.
    if (at != e) std::memmove(static_cast<void*>(at + 1), static_cast<const void*>(at), (e - at) * sizeof(entry));
    ::new (at) entry(strAccess::view(key.data(), key.size()), strAccess::view(v.data(), v.size(), escapeFree));
    ++t.a_.n;
  }

 private:
  [[gnu::noinline]] static void setSlow(AttrMap& t, std::string_view k, std::string_view v, bool escapeFree,
                                        renderMemory* m) {
    tableAccess::set(t, k, strAccess::view(v.data(), v.size(), escapeFree), m);
  }
  // k against a, byte-wise, as <0, 0 or >0. Keys of one element nearly always differ in their
  // first byte, which then decides without a call to memcmp.
  static int order(std::string_view k, const Str& a) noexcept {
    if (!k.empty() && !a.empty() && k[0] != a[0]) {
      return static_cast<unsigned char>(k[0]) < static_cast<unsigned char>(a[0]) ? -1 : 1;
    }
    return k.compare(a.view());
  }
};

struct listAccess {
  static void placeAt(NodeList& l, void* at, uint32_t cap) {
    l.a_.placeAt(at, cap);
  }
  static void append(NodeList& l, Node&& c) {
    if (l.a_.n == l.a_.cap) {
      l.push_back(std::move(c));
      return;
    }
    ::new (l.a_.d + l.a_.n++) Node(std::move(c));
  }
};

}  // namespace vorn::vdom::internal
