// One field description per record, read by every codec.
//
// A record that travels (over gob, as JSON in a signal snapshot) names itself and lists its
// fields once, in declared order; the gob and JSON codecs walk that list instead of having
// per-record encode/decode code. The third argument of `F` is the JSON member name when it
// differs from the field name.
//
//   struct repoInfo {
//     std::string FullName;
//     int64_t Stars = 0;
//     static constexpr const char* vornName = "repoInfo";
//     static constexpr auto vornFields() {
//       return std::make_tuple(vorn::record::F("FullName", &repoInfo::FullName, "full_name"),
//                              vorn::record::F("Stars", &repoInfo::Stars, "stargazers_count"));
//     }
//   };
//
//   vorn::record::forEachField<repoInfo>([&](const auto& f) { use(f.name, f.json, v.*f.member); });
//
// Recursive records work: `vornFields()` is a member function, so its body sees the complete
// class (`struct SNode { std::vector<SNode> Kids; ... }`).
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vorn::record {

// One field: its name, the pointer to the member, and its JSON member name (equal to `name`
// unless the record gives another).
template <class C, class M>
struct Field {
  using record_type = C;
  using value_type = M;
  const char* name;
  M C::*member;
  const char* json;

  constexpr M& get(C& obj) const { return obj.*member; }
  constexpr const M& get(const C& obj) const { return obj.*member; }
};

// Describes one field; `json` defaults to `name`.
template <class C, class M>
constexpr Field<C, M> F(const char* name, M C::*member, const char* json = nullptr) {
  return Field<C, M>{name, member, json ? json : name};
}

namespace internal {
template <class T>
struct isTuple : std::false_type {};
template <class... E>
struct isTuple<std::tuple<E...>> : std::true_type {};
}  // namespace internal

// A type that declares `vornName` and `vornFields()` as above.
template <class T>
concept Record = requires {
  { T::vornName } -> std::convertible_to<const char*>;
  T::vornFields();
}
&&internal::isTuple<std::remove_cvref_t<decltype(T::vornFields())>>::value;

// Number of fields of the record.
template <Record T>
constexpr std::size_t fieldCount() {
  return std::tuple_size_v<std::remove_cvref_t<decltype(T::vornFields())>>;
}

// Calls fn(field) for each field in declared order; `field` is a `Field<T, M>`.
template <Record T, class Fn>
constexpr void forEachField(Fn&& fn) {
  std::apply([&](const auto&... f) { (fn(f), ...); }, T::vornFields());
}

// Calls fn(field, index) for each field; index counts from 0 in declared order (what the gob
// format numbers fields by).
template <Record T, class Fn>
constexpr void forEachFieldIndexed(Fn&& fn) {
  std::apply(
      [&](const auto&... f) {
        std::size_t i = 0;
        (fn(f, i++), ...);
      },
      T::vornFields());
}

}  // namespace vorn::record
