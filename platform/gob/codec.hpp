// How each supported C++ type travels as gob: its type id (describing it on first use), its
// zero test, its value encoding, and its decoding from a wire type.
//
// Supported: bool, signed and unsigned integers, double, std::string (gob string),
// std::vector<uint8_t> (gob []byte), std::vector<T>, std::map<K, V>, std::optional<T> (a
// pointer: absent is nil, present travels as its value), and records (vorn::record::Record).
// Anything else does not compile.
//
// Zero rules follow the reference encoder: a struct field holding 0, false, "", an empty list
// or an empty map is not sent; a record-valued field is always sent; an optional field is
// sent when present and its value is not zero. Elements of lists and maps are always sent.
//
// Before a value is decoded, `compatible` checks the whole target type against the wire type,
// as the reference decoder does when it compiles its decoder: a received field of the wrong
// type is an error even when this value leaves it out, so whether a stream decodes does not
// depend on which fields happen to be zero.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/gob/fresh.hpp"
#include "platform/gob/primitive.hpp"
#include "platform/gob/type_sink.hpp"
#include "platform/gob/wire_types.hpp"
#include "platform/record/record.hpp"

namespace vorn::gob::internal {

// What a decode step reads from and reports to. The first failure sticks in `err`; every
// step returns false after it, so callers only test the boolean.
struct DecodeContext {
  Reader& r;       // the current message
  Reader& stream;  // the messages after it
  WireTypes& types;
  Error err;

  bool fail(const char* what) {
    if (err.ok()) err = Error::New(std::string("gob: ") + what);
    return false;
  }
  bool mismatch(int64_t wireId, const std::string& target);
  // Reads a list or map count: it cannot exceed the bytes left, since every element takes at
  // least one byte, so no count can make us allocate beyond the input's size.
  bool count(uint64_t& n) {
    if (!r.readUint(n)) return fail("truncated count");
    if (n > r.remaining()) return fail("count exceeds input");
    return true;
  }
};

// What the type check walks and reports to. `inProgress` holds the (target type, wire id)
// pairs being checked, so recursive records end; `err` keeps the first, most specific failure.
struct CompatContext {
  const WireTypes& types;
  std::set<std::pair<const void*, int64_t>> inProgress;
  Error err;

  bool fail(std::string what) {
    if (err.ok()) err = Error::New("gob: " + what);
    return false;
  }
};

// A readable name for a wire type id, for error messages.
std::string describeWire(const WireTypes& types, int64_t id);

// A pointer is transparent on the wire: an optional record is checked as the record.
template <class T>
struct unwrapOptional {
  using type = T;
};
template <class T>
struct unwrapOptional<std::optional<T>> {
  using type = T;
};

template <class T>
struct Codec;  // no gob form for this type

template <>
struct Codec<bool> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink&) { return idBool; }
  static bool compatible(CompatContext&, int64_t id, int) { return id == idBool; }
  static std::string name() { return "bool"; }
  static bool isZero(const bool& v) { return !v; }
  static void encode(std::string& b, const bool& v) { putUint(b, v ? 1 : 0); }
  static bool decode(DecodeContext& d, int64_t id, bool& out, int) {
    if (id != idBool) return d.mismatch(id, name());
    uint64_t u;
    if (!d.r.readUint(u)) return d.fail("truncated bool");
    out = u != 0;
    return true;
  }
};

template <class T>
requires(std::signed_integral<T> && !std::same_as<T, char>) struct Codec<T> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink&) { return idInt; }
  static bool compatible(CompatContext&, int64_t id, int) { return id == idInt; }
  static std::string name() { return "int" + std::to_string(sizeof(T) * 8); }
  static bool isZero(const T& v) { return v == 0; }
  static void encode(std::string& b, const T& v) { putInt(b, static_cast<int64_t>(v)); }
  static bool decode(DecodeContext& d, int64_t id, T& out, int) {
    if (id != idInt) return d.mismatch(id, name());
    int64_t v;
    if (!d.r.readInt(v)) return d.fail("truncated integer");
    if (v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max())
      return d.fail("integer out of range");
    out = static_cast<T>(v);
    return true;
  }
};

template <class T>
requires(std::unsigned_integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>) struct Codec<T> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink&) { return idUint; }
  static bool compatible(CompatContext&, int64_t id, int) { return id == idUint; }
  static std::string name() { return "uint" + std::to_string(sizeof(T) * 8); }
  static bool isZero(const T& v) { return v == 0; }
  static void encode(std::string& b, const T& v) { putUint(b, static_cast<uint64_t>(v)); }
  static bool decode(DecodeContext& d, int64_t id, T& out, int) {
    if (id != idUint) return d.mismatch(id, name());
    uint64_t v;
    if (!d.r.readUint(v)) return d.fail("truncated unsigned integer");
    if (v > std::numeric_limits<T>::max()) return d.fail("unsigned integer out of range");
    out = static_cast<T>(v);
    return true;
  }
};

template <>
struct Codec<double> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink&) { return idFloat; }
  static bool compatible(CompatContext&, int64_t id, int) { return id == idFloat; }
  static std::string name() { return "float64"; }
  static bool isZero(const double& v) { return v == 0; }
  static void encode(std::string& b, const double& v) { putFloat(b, v); }
  static bool decode(DecodeContext& d, int64_t id, double& out, int) {
    if (id != idFloat) return d.mismatch(id, name());
    return d.r.readFloat(out) || d.fail("truncated float");
  }
};

template <>
struct Codec<std::string> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink&) { return idString; }
  static bool compatible(CompatContext&, int64_t id, int) { return id == idString; }
  static std::string name() { return "string"; }
  static bool isZero(const std::string& v) { return v.empty(); }
  static void encode(std::string& b, const std::string& v) { putBytes(b, v); }
  static bool decode(DecodeContext& d, int64_t id, std::string& out, int) {
    if (id != idString) return d.mismatch(id, name());
    std::string_view v;
    if (!d.r.readBytes(v)) return d.fail("truncated string");
    // Decoding nearly always fills a fresh string: sizing it first spares assign's general
    // replace, which copies through a second buffer when the first is too small.
    out.clear();
    out.reserve(v.size());
    out.append(v);
    return true;
  }
};

template <>
struct Codec<std::vector<uint8_t>> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink&) { return idBytes; }
  static bool compatible(CompatContext&, int64_t id, int) { return id == idBytes; }
  static std::string name() { return "[]uint8"; }
  static bool isZero(const std::vector<uint8_t>& v) { return v.empty(); }
  static void encode(std::string& b, const std::vector<uint8_t>& v) {
    putBytes(b, std::string_view(reinterpret_cast<const char*>(v.data()), v.size()));
  }
  static bool decode(DecodeContext& d, int64_t id, std::vector<uint8_t>& out, int) {
    if (id != idBytes) return d.mismatch(id, name());
    std::string_view v;
    if (!d.r.readBytes(v)) return d.fail("truncated byte string");
    out.assign(v.begin(), v.end());
    return true;
  }
};

template <class T>
struct Codec<std::optional<T>> {
  static constexpr bool isStruct = Codec<T>::isStruct;
  static int64_t define(TypeSink& s) { return Codec<T>::define(s); }
  static bool compatible(CompatContext& c, int64_t id, int depth) { return Codec<T>::compatible(c, id, depth); }
  static std::string name() { return "*" + Codec<T>::name(); }
  static bool isZero(const std::optional<T>& v) { return !v || Codec<T>::isZero(*v); }
  // Only lists, maps and top-level values reach here with an absent value; it travels as
  // the zero value, which is what a reader without pointers would see anyway.
  // (Not `v ? *v : T{}`: that conditional is a prvalue and would copy the whole value.)
  static void encode(std::string& b, const std::optional<T>& v) {
    if (v)
      Codec<T>::encode(b, *v);
    else
      Codec<T>::encode(b, T{});
  }
  static bool decode(DecodeContext& d, int64_t id, std::optional<T>& out, int depth) {
    if (!out) out.emplace();
    return Codec<T>::decode(d, id, *out, depth);
  }
};

template <class T>
requires(!std::same_as<T, uint8_t>) struct Codec<std::vector<T>> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink& s) {
    const void* key = &typeKey<std::vector<T>>;
    if (int64_t id = s.known(key)) return id;
    int64_t id = s.assign(key);
    int64_t elem = Codec<T>::define(s);
    s.defineSlice(id, name(), elem);
    return id;
  }
  static bool compatible(CompatContext& c, int64_t id, int depth) {
    const WireType* t = c.types.find(id);
    return t != nullptr && t->kind == WireType::Kind::Slice && Codec<T>::compatible(c, t->elem, depth + 1);
  }
  static std::string name() { return "[]" + Codec<T>::name(); }
  static bool isZero(const std::vector<T>& v) { return v.empty(); }
  static void encode(std::string& b, const std::vector<T>& v) {
    putUint(b, v.size());
    for (const auto& e : v) Codec<T>::encode(b, e);
  }
  static bool decode(DecodeContext& d, int64_t id, std::vector<T>& out, int depth) {
    if (depth > maxDepth) return d.fail("value nested too deeply");
    const WireType* t = d.types.find(id);
    if (t == nullptr || t->kind != WireType::Kind::Slice) return d.mismatch(id, name());
    uint64_t n;
    if (!d.count(n)) return false;
    out.clear();
    // Grow as elements arrive rather than trusting the count up front: a short input then
    // fails before it has cost much memory.
    out.reserve(static_cast<size_t>(std::min<uint64_t>(n, 1024)));
    // Elements are decoded in place: none is built twice or moved. A list of records
    // resolves the element type once rather than per element.
    if constexpr (vorn::record::Record<T>) {
      if (n == 0) return true;
      if (depth + 1 > maxDepth) return d.fail("value nested too deeply");
      const typename Codec<T>::Plan* plan = Codec<T>::resolve(d, t->elem);
      if (plan == nullptr) return false;
      for (uint64_t i = 0; i < n; i++) {
        // Every element starts inside the message; without this, the end-of-message rule for
        // structs would turn a count that lies into that many empty records.
        if (d.r.empty()) return d.fail("list length exceeds input");
        // A failed element is not handed over: the list holds what decoded whole before it.
        if (!Codec<T>::decodeFields(d, *plan, out.emplace_back(Fresh<T>{}), depth + 1)) {
          out.pop_back();
          return false;
        }
      }
    } else {
      for (uint64_t i = 0; i < n; i++) {
        if (d.r.empty()) return d.fail("list length exceeds input");  // as above
        if (!Codec<T>::decode(d, t->elem, out.emplace_back(), depth + 1)) {
          out.pop_back();  // as above
          return false;
        }
      }
    }
    return true;
  }
};

template <class K, class V>
struct Codec<std::map<K, V>> {
  static constexpr bool isStruct = false;
  static int64_t define(TypeSink& s) {
    const void* key = &typeKey<std::map<K, V>>;
    if (int64_t id = s.known(key)) return id;
    int64_t id = s.assign(key);
    int64_t k = Codec<K>::define(s);
    int64_t e = Codec<V>::define(s);
    s.defineMap(id, name(), k, e);
    return id;
  }
  static bool compatible(CompatContext& c, int64_t id, int depth) {
    const WireType* t = c.types.find(id);
    return t != nullptr && t->kind == WireType::Kind::Map && Codec<K>::compatible(c, t->key, depth + 1) &&
           Codec<V>::compatible(c, t->elem, depth + 1);
  }
  static std::string name() { return "map[" + Codec<K>::name() + "]" + Codec<V>::name(); }
  static bool isZero(const std::map<K, V>& v) { return v.empty(); }
  static void encode(std::string& b, const std::map<K, V>& v) {
    putUint(b, v.size());
    for (const auto& [k, e] : v) {
      Codec<K>::encode(b, k);
      Codec<V>::encode(b, e);
    }
  }
  static bool decode(DecodeContext& d, int64_t id, std::map<K, V>& out, int depth) {
    if (depth > maxDepth) return d.fail("value nested too deeply");
    const WireType* t = d.types.find(id);
    if (t == nullptr || t->kind != WireType::Kind::Map) return d.mismatch(id, name());
    uint64_t n;
    if (!d.count(n)) return false;
    for (uint64_t i = 0; i < n; i++) {
      // The value is decoded in its place in the map. Our encoder sends keys in order, so the
      // end is the right place for most of them. A repeated key's later value wins.
      // A value that fails to decode is not handed over: a new key leaves the map again, and a
      // repeated key keeps the value it had.
      // emplace_hint compares keys twice where try_emplace compares three times, and a string
      // key is built in its node straight from the input; a repeated key (which the reference
      // encoder never sends) costs a node built and dropped.
      const size_t before = out.size();
      typename std::map<K, V>::iterator at;
      if constexpr (std::is_same_v<K, std::string>) {
        if (t->key != idString) return d.mismatch(t->key, Codec<K>::name());
        std::string_view k;
        if (!d.r.readBytes(k)) return d.fail("truncated string");
        at = out.emplace_hint(out.end(), std::piecewise_construct, std::forward_as_tuple(k), std::forward_as_tuple());
      } else {
        K k{};
        if (!Codec<K>::decode(d, t->key, k, depth + 1)) return false;
        at = out.emplace_hint(out.end(), std::piecewise_construct, std::forward_as_tuple(std::move(k)),
                              std::forward_as_tuple());
      }
      if (out.size() == before) {
        V v{};
        if (!Codec<V>::decode(d, t->elem, v, depth + 1)) return false;
        at->second = std::move(v);
        continue;
      }
      if (!Codec<V>::decode(d, t->elem, at->second, depth + 1)) {
        out.erase(at);
        return false;
      }
    }
    return true;
  }
};

template <vorn::record::Record T>
struct Codec<T> {
  static constexpr bool isStruct = true;
  static int64_t define(TypeSink& s) {
    const void* key = &typeKey<T>;
    if (int64_t id = s.known(key)) return id;
    int64_t id = s.assign(key);
    std::vector<std::pair<const char*, int64_t>> fields;
    vorn::record::forEachField<T>([&](const auto& f) {
      using M = typename std::remove_cvref_t<decltype(f)>::value_type;
      fields.emplace_back(f.name, Codec<M>::define(s));
    });
    s.defineStruct(id, name(), fields);
    return id;
  }
  // The wire type must be a struct; every received field that the record has must fit that
  // field's type. A field the record lacks is skipped, whatever its type.
  static bool compatible(CompatContext& c, int64_t id, int depth) {
    // A stream can chain distinct definitions for one recursive record; each costs a level.
    if (depth > maxDepth) return c.fail("type nested too deeply");
    const WireType* t = c.types.find(id);
    if (t == nullptr || t->kind != WireType::Kind::Struct)
      return c.fail("type mismatch in decoder: want struct type " + name() + "; got " + describeWire(c.types, id));
    if (!c.inProgress.emplace(&typeKey<T>, id).second) return true;
    for (const WireField& wf : t->fields) {
      if (wf.name.empty()) return c.fail("empty name for remote field of type " + t->name);
      bool ok = true;
      vorn::record::forEachField<T>([&](const auto& f) {
        using M = typename std::remove_cvref_t<decltype(f)>::value_type;
        if (!ok || wf.name != f.name) return;
        if (Codec<M>::compatible(c, wf.id, depth + 1)) return;
        ok = c.fail("wrong type (" + Codec<M>::name() + ") for received field " + t->name + "." + wf.name);
      });
      if (!ok) return false;
    }
    return true;
  }
  // True when the wire struct `id` sends no field that the record has although both have
  // fields: the stream holds some other record, which the reference decoder refuses.
  static bool noFieldMatches(const WireTypes& types, int64_t id) {
    const WireType* t = types.find(id);
    if (t == nullptr || t->fields.empty() || vorn::record::fieldCount<T>() == 0) return false;
    for (const WireField& wf : t->fields) {
      bool found = false;
      vorn::record::forEachField<T>([&](const auto& f) { found = found || wf.name == f.name; });
      if (found) return false;
    }
    return true;
  }
  static std::string name() { return T::vornName; }
  // A record-valued field is always sent, as the reference encoder does.
  static bool isZero(const T&) { return false; }
  static void encode(std::string& b, const T& v) {
    int64_t last = -1;
    vorn::record::forEachFieldIndexed<T>([&](const auto& f, size_t i) {
      using M = typename std::remove_cvref_t<decltype(f)>::value_type;
      const M& m = f.get(v);
      if (Codec<M>::isZero(m)) return;
      putUint(b, static_cast<uint64_t>(static_cast<int64_t>(i) - last));
      Codec<M>::encode(b, m);
      last = static_cast<int64_t>(i);
    });
    putUint(b, 0);
  }
  // For the wire struct `id`, each of its fields' type and the local field it feeds; nullptr
  // (with the failure reported) when `id` is not a struct.
  using Plan = std::vector<WireType::FieldPlan>;
  static const Plan* resolve(DecodeContext& d, int64_t id) {
    const WireType* t = d.types.find(id);
    if (t == nullptr || t->kind != WireType::Kind::Struct) {
      d.mismatch(id, name());
      return nullptr;
    }
    for (const WireType::LocalFields& l : t->locals) {
      if (l.type == &typeKey<T>) return &l.plan;
    }
    Plan plan(t->fields.size(), WireType::FieldPlan{0, -1});
    for (size_t w = 0; w < t->fields.size(); ++w) {
      plan[w].id = t->fields[w].id;
      vorn::record::forEachFieldIndexed<T>([&](const auto& f, size_t i) {
        if (plan[w].local < 0 && t->fields[w].name == f.name) plan[w].local = static_cast<int>(i);
      });
    }
    t->locals.push_front({&typeKey<T>, std::move(plan)});
    return &t->locals.front().plan;
  }
  static bool decode(DecodeContext& d, int64_t id, T& out, int depth) {
    if (depth > maxDepth) return d.fail("value nested too deeply");
    const Plan* plan = resolve(d, id);
    return plan != nullptr && decodeFields(d, *plan, out, depth);
  }
  // One struct value of a resolved wire type: lists of records resolve their element type
  // once and call this per element.
  static bool decodeFields(DecodeContext& d, const Plan& plan, T& out, int depth) {
    const int64_t count = static_cast<int64_t>(plan.size());
    int64_t index = -1;
    for (;;) {
      // The end of the message ends every struct still open, as with the reference decoder,
      // which reads a struct's fields only while its message has bytes left.
      if (d.r.empty()) return true;
      uint64_t delta;
      if (!d.r.readUint(delta)) return d.fail("truncated struct");
      if (delta == 0) return true;
      if (delta > static_cast<uint64_t>(count - 1 - index)) return d.fail("bad field number");
      index += static_cast<int64_t>(delta);
      // Fields match by name (through the cache above); one the target lacks is read past.
      const WireType::FieldPlan& f = plan[static_cast<size_t>(index)];
      const bool ok = f.local < 0 ? d.types.skip(f.id, d.r, d.stream, depth + 1, d.err)
                                  : fieldDecoders[static_cast<size_t>(f.local)](d, f.id, out, depth + 1);
      if (!ok) return false;
    }
  }

 private:
  // One decoder per local field, indexed by field number: a field's value is one indirect call
  // away instead of a comparison per field before it.
  using FieldDecoder = bool (*)(DecodeContext&, int64_t, T&, int);
  template <size_t I>
  static bool decodeField(DecodeContext& d, int64_t wireId, T& out, int depth) {
    constexpr auto f = std::get<I>(T::vornFields());
    using M = typename decltype(f)::value_type;
    return Codec<M>::decode(d, wireId, f.get(out), depth);
  }
  template <size_t... I>
  static constexpr std::array<FieldDecoder, sizeof...(I)> decoders(std::index_sequence<I...>) {
    return {&decodeField<I>...};
  }
  static constexpr std::array<FieldDecoder, vorn::record::fieldCount<T>()> fieldDecoders =
      decoders(std::make_index_sequence<vorn::record::fieldCount<T>()>{});
};

// The check the decoder makes when a value of wire type `id` arrives for a target of type T:
// the types fit, and a record target shares at least one field name with the wire struct.
template <class T>
Error checkTarget(const WireTypes& types, int64_t id) {
  CompatContext c{types, {}, Error()};
  if (!Codec<T>::compatible(c, id, 0)) {
    VORN_TRY(c.err);
    return Error::New("gob: decoding into local type " + Codec<T>::name() + ", received remote type " +
                      describeWire(types, id));
  }
  using Base = typename unwrapOptional<T>::type;
  if constexpr (vorn::record::Record<Base>) {
    if (Codec<Base>::noFieldMatches(types, id))
      return Error::New("gob: type mismatch: no fields matched compiling decoder for " + Codec<Base>::name());
  }
  return Error();
}

}  // namespace vorn::gob::internal
