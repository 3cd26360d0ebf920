// Decoder templates behind vorn::json::Decode: a walk of the parsed document guided by the
// target type. Members without a matching field are skipped without being looked at; a value of
// the wrong JSON kind is skipped and remembered as the first error, and decoding goes on with
// the next value, so the target ends up holding everything that did fit.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/json/internal/types.hpp"
#include "platform/json/internal/view.hpp"
#include "platform/record/record.hpp"

namespace vorn::json::internal {

// Where in the target a value is being decoded; a chain of frames on the stack, turned into
// text only when an error is reported.
struct where {
  const where* up = nullptr;
  const char* field = nullptr;  // record field, or null
  std::string_view key;         // map key when `isKey`
  std::size_t index = 0;        // list index when neither field nor key
  bool isKey = false;
  const char* root = nullptr;  // record name of the outermost target, or null
};

struct decodeState {
  Error first;
};

// Records the first mismatch: what was found, what the target wanted, and where.
void mismatch(decodeState& st, const View& v, const char* want, const where& at);

template <class T>
const char* typeLabel() {
  if constexpr (std::is_same_v<T, bool>) {
    return "bool";
  } else if constexpr (isInteger<T>) {
    if constexpr (std::is_signed_v<T>) {
      return sizeof(T) == 8 ? "int64" : sizeof(T) == 4 ? "int32"
                                    : sizeof(T) == 2   ? "int16"
                                                       : "int8";
    } else {
      return sizeof(T) == 8 ? "uint64" : sizeof(T) == 4 ? "uint32"
                                     : sizeof(T) == 2   ? "uint16"
                                                        : "uint8";
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    return sizeof(T) == 4 ? "float32" : "float64";
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (isBytes<T>) {
    return "Base64 byte string";
  } else if constexpr (isVector<T>::value) {
    return "list";
  } else if constexpr (isStringMap<T>::value) {
    return "object";
  } else if constexpr (isOptional<T>::value) {
    return typeLabel<typename T::value_type>();
  } else if constexpr (vorn::record::Record<T>) {
    return T::vornName;
  } else {
    return "value";
  }
}

template <class T>
void decodeValue(const View& v, T& out, decodeState& st, const where& at) {
  const Kind k = v.kind();
  // The standard decoding: null clears optionals, lists and maps and leaves scalars and records
  // as they are.
  if (k == Kind::Null) {
    if constexpr (isOptional<T>::value) {
      out.reset();
    } else if constexpr (isVector<T>::value || isStringMap<T>::value) {
      out.clear();
    }
    return;
  }

  if constexpr (isOptional<T>::value) {
    if (!out) out.emplace();
    decodeValue(v, *out, st, at);
  } else if constexpr (std::is_same_v<T, bool>) {
    if (k != Kind::Bool) return mismatch(st, v, typeLabel<T>(), at);
    out = v.boolean();
  } else if constexpr (isInteger<T>) {
    if (k != Kind::Number) return mismatch(st, v, typeLabel<T>(), at);
    if constexpr (std::is_signed_v<T>) {
      std::int64_t x = 0;
      if (!v.int64(x) || x < std::numeric_limits<T>::min() || x > std::numeric_limits<T>::max()) {
        return mismatch(st, v, typeLabel<T>(), at);
      }
      out = static_cast<T>(x);
    } else {
      std::uint64_t x = 0;
      if (!v.uint64(x) || x > std::numeric_limits<T>::max()) {
        return mismatch(st, v, typeLabel<T>(), at);
      }
      out = static_cast<T>(x);
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (k != Kind::Number) return mismatch(st, v, typeLabel<T>(), at);
    const double d = v.number();
    if (!std::isfinite(d)) return mismatch(st, v, typeLabel<T>(), at);
    if constexpr (sizeof(T) < sizeof(double)) {
      if (d > std::numeric_limits<T>::max() || d < -std::numeric_limits<T>::max()) {
        return mismatch(st, v, typeLabel<T>(), at);
      }
    }
    out = static_cast<T>(d);
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (k != Kind::String) return mismatch(st, v, typeLabel<T>(), at);
    out.clear();
    appendValidUTF8(out, v.string());
  } else if constexpr (isBytes<T>) {
    std::string bytes;
    if (k != Kind::String || !decodeBase64(v.string(), bytes)) {
      return mismatch(st, v, typeLabel<T>(), at);
    }
    out.assign(bytes.begin(), bytes.end());
  } else if constexpr (isVector<T>::value) {
    if (k != Kind::Array) return mismatch(st, v, typeLabel<T>(), at);
    const std::size_t n = v.size();
    // Elements that exist are decoded in place, new ones start from their zero value.
    out.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
      where here{&at, nullptr, {}, i, false, nullptr};
      decodeValue(v.element(i), out[i], st, here);
    }
  } else if constexpr (isStringMap<T>::value) {
    if (k != Kind::Object) return mismatch(st, v, typeLabel<T>(), at);
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
      std::string key;
      appendValidUTF8(key, v.key(i));
      // Each member replaces the entry with a value decoded from zero, as the standard decoding
      // does; decoding into the existing entry would merge old and new (and null would keep it).
      typename T::mapped_type elem{};
      where here{&at, nullptr, key, 0, true, nullptr};
      decodeValue(v.member(i), elem, st, here);
      out.insert_or_assign(std::move(key), std::move(elem));
    }
  } else if constexpr (vorn::record::Record<T>) {
    if (k != Kind::Object) return mismatch(st, v, typeLabel<T>(), at);
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; ++i) {
      const std::string_view key = v.key(i);
      // Every occurrence of a member is decoded in order, so a repeated one ends with the last.
      vorn::record::forEachField<T>([&](const auto& f) {
        if (key != f.json) return;
        where here{&at, f.json, {}, 0, false, nullptr};
        decodeValue(v.member(i), f.get(out), st, here);
      });
    }
  } else {
    // The first thing a user reads when a signal holds a struct of their own: say the fix.
    static_assert(dependentFalse<T>,
                  "vorn::json: type has no JSON decoding: JSON takes bool, integers, floating point, "
                  "std::string, std::vector, std::map with string keys, std::optional and records; "
                  "to make a struct a record, give the struct "
                  "`static constexpr const char* vornName = \"Todo\";` and "
                  "`static constexpr auto vornFields() { return std::make_tuple("
                  "vorn::record::F(\"Title\", &Todo::Title), ...); }` "
                  "(platform/record/record.hpp; the guide's \"Custom types in signals\")");
  }
}

}  // namespace vorn::json::internal
