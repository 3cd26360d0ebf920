// Encoder templates behind vorn::json::Append. Every value type maps onto the standard
// encoding: numbers, true/false, strings with the server's escapes, arrays, objects with the
// keys in byte order, records as objects named by each field's JSON name.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/json/internal/types.hpp"
#include "platform/json/internal/view.hpp"
#include "platform/record/record.hpp"
#include "platform/text/decimal.hpp"

namespace vorn::json {
// Declared here as well because json.hpp includes this header ahead of its own declaration, and
// the template below must find the name.
void AppendString(std::string& out, std::string_view s);
}

namespace vorn::json::internal {

template <class T>
void encodeValue(std::string& out, const T& v, Error& err) {
  if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (isInteger<T>) {
    if constexpr (std::is_signed_v<T>) {
      text::AppendDecimal(out, static_cast<std::int64_t>(v));
    } else {
      text::AppendUnsignedDecimal(out, static_cast<std::uint64_t>(v));
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!appendFloat(out, static_cast<double>(v), sizeof(T) == 4 ? 32 : 64)) {
      if (err.ok()) err = Error::New("json: cannot encode a NaN or infinite number");
      out += "null";
    }
  } else if constexpr (std::is_same_v<T, std::string>) {
    AppendString(out, v);
  } else if constexpr (isBytes<T>) {
    out += '"';
    appendBase64(out, v.data(), v.size());
    out += '"';
  } else if constexpr (isVector<T>::value) {
    out += '[';
    bool first = true;
    for (const auto& e : v) {
      if (!first) out += ',';
      first = false;
      encodeValue(out, e, err);
    }
    out += ']';
  } else if constexpr (isStringMap<T>::value) {
    out += '{';
    bool first = true;
    for (const auto& [k, e] : v) {
      if (!first) out += ',';
      first = false;
      AppendString(out, k);
      out += ':';
      encodeValue(out, e, err);
    }
    out += '}';
  } else if constexpr (isOptional<T>::value) {
    if (v) {
      encodeValue(out, *v, err);
    } else {
      out += "null";
    }
  } else if constexpr (vorn::record::Record<T>) {
    out += '{';
    bool first = true;
    vorn::record::forEachField<T>([&](const auto& f) {
      if (!first) out += ',';
      first = false;
      AppendString(out, f.json);
      out += ':';
      encodeValue(out, f.get(v), err);
    });
    out += '}';
  } else {
    // The first thing a user reads when a signal holds a struct of their own: say the fix.
    static_assert(dependentFalse<T>,
                  "vorn::json: type has no JSON encoding: JSON takes bool, integers, floating point, "
                  "std::string, std::vector, std::map with string keys, std::optional and records; "
                  "to make a struct a record, give the struct "
                  "`static constexpr const char* vornName = \"Todo\";` and "
                  "`static constexpr auto vornFields() { return std::make_tuple("
                  "vorn::record::F(\"Title\", &Todo::Title), ...); }` "
                  "(platform/record/record.hpp; the guide's \"Custom types in signals\")");
  }
}

}  // namespace vorn::json::internal
