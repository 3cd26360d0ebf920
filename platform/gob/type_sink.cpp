#include "platform/gob/type_sink.hpp"

#include "platform/gob/primitive.hpp"

namespace vorn::gob::internal {
namespace {

// CommonType { Name, Id } as a nested struct value; an empty name is a zero field and is
// not sent, so the id's delta grows to 2.
void putCommon(std::string& b, const std::string& name, int64_t id) {
  if (!name.empty()) {
    putUint(b, 1);
    putBytes(b, name);
    putUint(b, 1);
  } else {
    putUint(b, 2);
  }
  putInt(b, id);
  putUint(b, 0);
}

}  // namespace

int64_t TypeSink::known(const void* key) const {
  auto it = ids_.find(key);
  return it == ids_.end() ? 0 : it->second;
}

int64_t TypeSink::assign(const void* key) {
  int64_t id = next_++;
  ids_[key] = id;
  return id;
}

void TypeSink::message(const std::string& body) {
  putUint(out, body.size());
  out += body;
}

// A definition message is the negated id, then a wireType struct value with exactly one
// field set: SliceT is field 1, StructT field 2, MapT field 3.
void TypeSink::defineSlice(int64_t id, const std::string& name, int64_t elem) {
  std::string b;
  putInt(b, -id);
  putUint(b, 2);  // wireType.SliceT
  putUint(b, 1);  // sliceType.CommonType
  putCommon(b, name, id);
  putUint(b, 1);  // sliceType.Elem
  putInt(b, elem);
  putUint(b, 0);
  putUint(b, 0);
  message(b);
}

void TypeSink::defineMap(int64_t id, const std::string& name, int64_t key, int64_t elem) {
  std::string b;
  putInt(b, -id);
  putUint(b, 4);  // wireType.MapT
  putUint(b, 1);  // mapType.CommonType
  putCommon(b, name, id);
  putUint(b, 1);  // mapType.Key
  putInt(b, key);
  putUint(b, 1);  // mapType.Elem
  putInt(b, elem);
  putUint(b, 0);
  putUint(b, 0);
  message(b);
}

void TypeSink::defineStruct(int64_t id, const std::string& name,
                            const std::vector<std::pair<const char*, int64_t>>& fields) {
  std::string b;
  putInt(b, -id);
  putUint(b, 3);  // wireType.StructT
  putUint(b, 1);  // structType.CommonType
  putCommon(b, name, id);
  if (!fields.empty()) {  // an empty list is a zero field
    putUint(b, 1);        // structType.Field
    putUint(b, fields.size());
    for (const auto& [fname, fid] : fields) {
      putUint(b, 1);
      putBytes(b, fname);
      putUint(b, 1);
      putInt(b, fid);
      putUint(b, 0);
    }
  }
  putUint(b, 0);
  putUint(b, 0);
  message(b);
}

}  // namespace vorn::gob::internal
