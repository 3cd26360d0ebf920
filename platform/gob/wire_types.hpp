// The type descriptions a gob stream carries, as a decoder keeps them.
//
// A stream defines each of its types once, before the first value that uses it; definitions
// name each other by id freely (forward and recursive references are normal), so ids are only
// resolved when a value arrives (`validate`). `skip` reads past a value of any described type,
// which is how fields the target record lacks are ignored.
#pragma once

#include <cstdint>
#include <forward_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/gob/primitive.hpp"

namespace vorn::gob::internal {

// Predefined type ids.
enum : int64_t {
  idBool = 1,
  idInt = 2,
  idUint = 3,
  idFloat = 4,
  idBytes = 5,
  idString = 6,
  idComplex = 7,
  idInterface = 8,
  firstUserId = 64,  // ids below this cannot be defined by a stream
};

// Nesting bound for values (records, lists, maps, interfaces): a tree of records held in
// lists costs two levels per generation. Deeper input is refused rather than recursed into.
inline constexpr int maxDepth = 200;

struct WireField {
  std::string name;
  int64_t id = 0;
};

struct WireType {
  enum class Kind { Array,
                    Slice,
                    Struct,
                    Map,
                    Opaque };
  Kind kind = Kind::Opaque;
  std::string name;
  int64_t elem = 0;               // Array, Slice, Map
  int64_t key = 0;                // Map
  int64_t len = 0;                // Array
  std::vector<WireField> fields;  // Struct
  // Decoding cache for structs: for each local record type (keyed by its address) that
  // values of this type were decoded into, per wire field its type id and the index of the
  // local field it maps to, or -1 when the record lacks it. Filled on the first value, so
  // names are compared once per stream rather than once per value, and a value's fields are
  // read from one small array. One wire type can feed two record types in one value (a field
  // of another type that the stream describes with the same id), so each keeps its own entry;
  // the list's nodes stay put while a value is decoded, so an outer struct's entry survives an
  // inner one being added.
  struct FieldPlan {
    int64_t id;
    int local;
  };
  struct LocalFields {
    const void* type;
    std::vector<FieldPlan> plan;
  };
  mutable std::forward_list<LocalFields> locals;
};

class WireTypes {
 public:
  // Reads the definition of type `id` (a `wireType` value) from `r`.
  Error define(int64_t id, Reader& r);
  // Every id reachable from `id` is predefined or defined.
  Error validate(int64_t id);
  // The definition of a stream-defined id, or nullptr. Values look their types up once per
  // element and field, so the ids a stream normally uses (counted up from 65) are an index.
  const WireType* find(int64_t id) const {
    uint64_t slot = static_cast<uint64_t>(id - firstUserId);
    if (slot < dense_.size()) return dense_[slot];
    return findSparse(id);
  }
  // Reads past one value of type `id` from `r`; false on malformed input, with `err` set.
  // An interface value may bring type definitions that end the current message; the value
  // then goes on in the next message of `stream`, which replaces `r`'s content.
  bool skip(int64_t id, Reader& r, Reader& stream, int depth, Error& err);

 private:
  const WireType* findSparse(int64_t id) const;

  // Ids this far above the first user id are indexed; any other id is only in the map.
  static constexpr uint64_t denseIds = 1024;
  std::map<int64_t, WireType> types_;  // map nodes stay put, so `dense_` may point into it
  std::vector<const WireType*> dense_;
  std::set<int64_t> valid_;
};

// Splits the next message (a byte count, then that many bytes) off `stream` into `msg`.
Error readMessage(Reader& stream, Reader& msg);

// True for the predefined ids a value may have (bool .. interface).
inline bool isBasic(int64_t id) { return id >= idBool && id <= idInterface; }

}  // namespace vorn::gob::internal
