#include "platform/gob/wire_types.hpp"

#include <algorithm>
#include <utility>

namespace vorn::gob::internal {
namespace {

Error bad(const char* what) { return Error::New(std::string("gob: ") + what); }

// Walks one struct value of a type whose shape this file knows (the definition records):
// field deltas until 00, calling `field(index)` for each; an index past `count` is malformed.
template <class Fn>
Error readStruct(Reader& r, int count, Fn&& field) {
  int64_t index = -1;
  for (;;) {
    // As for values, the end of the message ends the struct.
    if (r.empty()) return Error();
    uint64_t delta;
    if (!r.readUint(delta)) return bad("truncated type definition");
    if (delta == 0) return Error();
    if (delta > static_cast<uint64_t>(count - 1 - index)) return bad("bad field number in type definition");
    index += static_cast<int64_t>(delta);
    VORN_TRY(field(static_cast<int>(index)));
  }
}

Error readString(Reader& r, std::string& out) {
  std::string_view v;
  if (!r.readBytes(v)) return bad("truncated type definition");
  out.assign(v);
  return Error();
}

Error readId(Reader& r, int64_t& out) {
  if (!r.readInt(out)) return bad("truncated type definition");
  return Error();
}

// CommonType = struct { Name string; Id int }. The id inside repeats the message's id; the
// message's is the one that counts.
Error readCommon(Reader& r, WireType& t) {
  return readStruct(r, 2, [&](int f) -> Error {
    if (f == 0) return readString(r, t.name);
    int64_t ignored;
    return readId(r, ignored);
  });
}

Error readFieldList(Reader& r, std::vector<WireField>& fields) {
  uint64_t n;
  if (!r.readUint(n)) return bad("truncated type definition");
  // Each fieldType takes at least its terminator byte.
  if (n > r.remaining()) return bad("field count exceeds input");
  // Grow as fields arrive: a count that the input cannot back costs nothing up front.
  fields.reserve(static_cast<size_t>(std::min<uint64_t>(n, 64)));
  for (uint64_t i = 0; i < n; i++) {
    WireField wf;
    auto e = readStruct(r, 2, [&](int f) -> Error {
      if (f == 0) return readString(r, wf.name);
      return readId(r, wf.id);
    });
    VORN_TRY(e);
    fields.push_back(std::move(wf));
  }
  return Error();
}

}  // namespace

Error readMessage(Reader& stream, Reader& msg) {
  if (stream.empty()) return bad("unexpected end of stream");
  uint64_t n;
  if (!stream.readUint(n)) return bad("truncated message length");
  if (n == 0) return bad("empty message");
  if (n > stream.remaining()) return bad("message length exceeds input");
  if (!stream.take(static_cast<size_t>(n), msg)) return bad("truncated message");
  return Error();
}

Error WireTypes::define(int64_t id, Reader& r) {
  if (id < firstUserId) return bad("definition of a predefined type id");
  if (types_.count(id) != 0) return bad("duplicate type definition");
  WireType t;
  int kinds = 0;
  // wireType = struct { ArrayT, SliceT, StructT, MapT, GobEncoderT, BinaryMarshalerT,
  // TextMarshalerT }, exactly one of them present.
  auto e = readStruct(r, 7, [&](int f) -> Error {
    kinds++;
    switch (f) {
      case 0:
        t.kind = WireType::Kind::Array;
        return readStruct(r, 3, [&](int g) -> Error {
          if (g == 0) return readCommon(r, t);
          if (g == 1) return readId(r, t.elem);
          return readId(r, t.len);
        });
      case 1:
        t.kind = WireType::Kind::Slice;
        return readStruct(r, 2, [&](int g) -> Error {
          if (g == 0) return readCommon(r, t);
          return readId(r, t.elem);
        });
      case 2:
        t.kind = WireType::Kind::Struct;
        return readStruct(r, 2, [&](int g) -> Error {
          if (g == 0) return readCommon(r, t);
          return readFieldList(r, t.fields);
        });
      case 3:
        t.kind = WireType::Kind::Map;
        return readStruct(r, 3, [&](int g) -> Error {
          if (g == 0) return readCommon(r, t);
          if (g == 1) return readId(r, t.key);
          return readId(r, t.elem);
        });
      default:
        // Values of types with their own marshalling travel as one opaque byte string.
        t.kind = WireType::Kind::Opaque;
        return readStruct(r, 1, [&](int) -> Error { return readCommon(r, t); });
    }
  });
  VORN_TRY(e);
  if (kinds != 1) return bad("type definition must describe exactly one kind");
  if (t.kind == WireType::Kind::Array && t.len < 0) return bad("negative array length");
  const WireType* stored = &types_.emplace(id, std::move(t)).first->second;
  uint64_t slot = static_cast<uint64_t>(id - firstUserId);
  if (slot < denseIds) {
    if (slot >= dense_.size()) dense_.resize(slot + 1, nullptr);
    dense_[slot] = stored;
  }
  return Error();
}

const WireType* WireTypes::findSparse(int64_t id) const {
  auto it = types_.find(id);
  return it == types_.end() ? nullptr : &it->second;
}

Error WireTypes::validate(int64_t root) {
  if (isBasic(root) || valid_.count(root) != 0) return Error();
  // Iterative walk: a long chain of definitions must not cost stack.
  std::vector<int64_t> todo{root};
  std::set<int64_t> seen{root};
  while (!todo.empty()) {
    int64_t id = todo.back();
    todo.pop_back();
    const WireType* t = find(id);
    if (t == nullptr) return bad("use of undefined type id");
    auto visit = [&](int64_t ref) {
      if (!isBasic(ref) && valid_.count(ref) == 0 && seen.insert(ref).second) todo.push_back(ref);
    };
    switch (t->kind) {
      case WireType::Kind::Array:
      case WireType::Kind::Slice:
        visit(t->elem);
        break;
      case WireType::Kind::Map:
        visit(t->key);
        visit(t->elem);
        break;
      case WireType::Kind::Struct:
        for (const auto& f : t->fields) visit(f.id);
        break;
      case WireType::Kind::Opaque:
        break;
    }
  }
  valid_.insert(seen.begin(), seen.end());
  return Error();
}

bool WireTypes::skip(int64_t id, Reader& r, Reader& stream, int depth, Error& err) {
  auto fail = [&](const char* what) {
    if (err.ok()) err = bad(what);
    return false;
  };
  if (depth > maxDepth) return fail("value nested too deeply");
  uint64_t u;
  std::string_view sv;
  switch (id) {
    case idBool:
    case idInt:
    case idUint:
    case idFloat:
      return r.readUint(u) || fail("truncated value");
    case idBytes:
    case idString:
      return r.readBytes(sv) || fail("truncated value");
    case idComplex:
      return (r.readUint(u) && r.readUint(u)) || fail("truncated value");
    case idInterface: {
      // The concrete type's name ("" for nil), then a type sequence: definitions of types
      // first used here (each but the last followed by a count that is of no use to us),
      // ending in the concrete type's id; then the value's byte count and the value. The
      // reference encoder ends the message after a definition at the outermost level, so the
      // sequence, and the value around it, may go on in the next message. The count is not
      // trusted for skipping, since the reference encoder does not count nested interface
      // values correctly: the value is read past by its type instead.
      if (!r.readBytes(sv)) return fail("truncated interface value");
      if (sv.empty()) return true;
      int64_t concrete;
      for (;;) {
        if (r.empty()) {
          if (auto e = readMessage(stream, r); e.failed()) {
            if (err.ok()) err = e;
            return false;
          }
        }
        if (!r.readInt(concrete)) return fail("truncated interface value");
        if (concrete >= 0) break;
        if (concrete == INT64_MIN) return fail("bad type id");
        if (auto e = define(-concrete, r); e.failed()) {
          if (err.ok()) err = e;
          return false;
        }
        if (!r.empty() && !r.readUint(u)) return fail("truncated interface value");
      }
      if (auto e = validate(concrete); e.failed()) {
        if (err.ok()) err = e;
        return false;
      }
      if (!r.readUint(u)) return fail("truncated interface value");
      // A struct value follows directly; any other value after a zero field delta.
      const WireType* ct = find(concrete);
      if (ct == nullptr || ct->kind != WireType::Kind::Struct) {
        if (!r.readUint(u)) return fail("truncated interface value");
        if (u != 0) return fail("non-zero field delta before a non-struct value");
      }
      return skip(concrete, r, stream, depth + 1, err);
    }
    default:
      break;
  }
  const WireType* t = find(id);
  if (t == nullptr) return fail("use of undefined type id");
  switch (t->kind) {
    case WireType::Kind::Opaque:
      return r.readBytes(sv) || fail("truncated value");
    case WireType::Kind::Array:
    case WireType::Kind::Slice: {
      if (!r.readUint(u)) return fail("truncated value");
      if (u > r.remaining()) return fail("element count exceeds input");
      if (t->kind == WireType::Kind::Array && u != static_cast<uint64_t>(t->len))
        return fail("array length mismatch");
      for (uint64_t i = 0; i < u; i++) {
        if (r.empty()) return fail("list length exceeds input");  // as for decoded lists
        if (!skip(t->elem, r, stream, depth + 1, err)) return false;
      }
      return true;
    }
    case WireType::Kind::Map: {
      if (!r.readUint(u)) return fail("truncated value");
      if (u > r.remaining()) return fail("element count exceeds input");
      for (uint64_t i = 0; i < u; i++)
        if (!skip(t->key, r, stream, depth + 1, err) || !skip(t->elem, r, stream, depth + 1, err)) return false;
      return true;
    }
    case WireType::Kind::Struct: {
      int64_t index = -1;
      const int64_t count = static_cast<int64_t>(t->fields.size());
      for (;;) {
        if (r.empty()) return true;  // the end of the message ends the struct
        if (!r.readUint(u)) return fail("truncated struct");
        if (u == 0) return true;
        if (u > static_cast<uint64_t>(count - 1 - index)) return fail("bad field number");
        index += static_cast<int64_t>(u);
        if (!skip(t->fields[static_cast<size_t>(index)].id, r, stream, depth + 1, err)) return false;
      }
    }
  }
  return fail("unknown type kind");
}

}  // namespace vorn::gob::internal
