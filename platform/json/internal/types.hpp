// Classifies the C++ types the codec maps onto JSON.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/record/record.hpp"

namespace vorn::json::internal {

template <class T>
struct isVector : std::false_type {};
template <class E, class A>
struct isVector<std::vector<E, A>> : std::true_type {};

template <class T>
struct isStringMap : std::false_type {};
template <class V, class C, class A>
struct isStringMap<std::map<std::string, V, C, A>> : std::true_type {};

template <class T>
struct isOptional : std::false_type {};
template <class E>
struct isOptional<std::optional<E>> : std::true_type {};

// Byte strings travel as Base64 text, as the standard encoding writes them.
template <class T>
inline constexpr bool isBytes = std::is_same_v<T, std::vector<std::uint8_t>>;

template <class T>
inline constexpr bool isInteger =
    std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>;

template <class T>
inline constexpr bool dependentFalse = false;

// A JSON-codable type: bool, integers, floating point, std::string, byte strings, lists,
// string-keyed maps, optionals, and records (whose field types are checked when used).
template <class T>
inline constexpr bool isCodable = std::is_same_v<T, bool> || isInteger<T> ||
                                  std::is_floating_point_v<T> || std::is_same_v<T, std::string> ||
                                  isVector<T>::value || isStringMap<T>::value ||
                                  isOptional<T>::value || vorn::record::Record<T>;

}  // namespace vorn::json::internal
