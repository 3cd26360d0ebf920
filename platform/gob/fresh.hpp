// A new list element for the decoder to fill, built without clearing the whole object first.
//
// `out.emplace_back()` value-initializes its element: for a record with any member initializer
// the compiler clears every byte of the object and then runs its constructor. For a tree node
// of 200 bytes that clear (a `rep stos`) was the largest single cost of decoding a list of
// nodes. `out.emplace_back(Fresh<T>{})` builds the element in its place instead (the
// conversion's result lands in the slot; nothing is copied) and ends with the same values as
// value-initialization:
// - when every member of the record is a listed field, and each field is a number or a
//   standard string, list, map or optional (whose own constructors leave nothing
//   unset), the record is default-initialized and its number fields are then copied from one
//   value-initialized record of the type, so a field without a member initializer is zero and
//   one with an initializer keeps its value;
// - any other type is value-initialized as before.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/record/record.hpp"

namespace vorn::gob::internal {

// Converts to anything; only named in unevaluated checks, to count an aggregate's members.
struct AnyMember {
  template <class U>
  operator U() const;
};

// The number of members (and bases) an aggregate takes in braces: the largest n for which
// `T{AnyMember x n}` is well formed.
template <class T, class... A>
constexpr std::size_t aggregateMembers() {
  if constexpr (requires { T{A{}..., AnyMember{}}; })
    return aggregateMembers<T, A..., AnyMember>();
  else
    return sizeof...(A);
}

// Types whose default-initialization leaves the same state as value-initialization.
template <class M>
inline constexpr bool selfInitializing = false;
template <class C, class Tr, class A>
inline constexpr bool selfInitializing<std::basic_string<C, Tr, A>> = true;
template <class E, class A>
inline constexpr bool selfInitializing<std::vector<E, A>> = true;
template <class K, class V, class C, class A>
inline constexpr bool selfInitializing<std::map<K, V, C, A>> = true;
template <class E>
inline constexpr bool selfInitializing<std::optional<E>> = true;

template <class T>
constexpr bool buildsWithoutClearing() {
  if constexpr (!vorn::record::Record<T> || !std::is_aggregate_v<T>) {
    return false;
  } else {
    if (aggregateMembers<T>() != vorn::record::fieldCount<T>()) return false;
    bool ok = true;
    vorn::record::forEachField<T>([&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::value_type;
      ok = ok && (std::is_arithmetic_v<M> || selfInitializing<M>);
    });
    return ok;
  }
}

template <class T, bool = buildsWithoutClearing<T>()>
struct Fresh {
  operator T() const { return T(); }
};

// One named result and one return, so that the result is built in the element's place.
template <class T>
struct Fresh<T, true> {
  operator T() const {
    static const T zero{};
    T t;
    vorn::record::forEachField<T>([&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::value_type;
      if constexpr (std::is_arithmetic_v<M>) f.get(t) = f.get(zero);
    });
    return t;
  }
};

}  // namespace vorn::gob::internal
