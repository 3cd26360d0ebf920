/*
 * Words type errors for the decoder: describeWire names a wire type, and mismatch stores the
 * message in the context.
 */
#include "platform/gob/codec.hpp"

namespace vorn::gob::internal {

std::string describeWire(const WireTypes& types, int64_t id) {
  switch (id) {
    case idBool: return "bool";
    case idInt: return "int";
    case idUint: return "uint";
    case idFloat: return "float";
    case idBytes: return "[]byte";
    case idString: return "string";
    case idComplex: return "complex";
    case idInterface: return "interface";
    default: break;
  }
  // Ids outside the built-in ones above are looked up among the known definitions; an id with none
  // still gets a printable name.
  const WireType* t = types.find(id);
  if (t == nullptr) return "undefined type";
  switch (t->kind) {
    case WireType::Kind::Array: return "array";
    case WireType::Kind::Slice: return "slice";
    case WireType::Kind::Map: return "map";
    case WireType::Kind::Struct: return "struct " + t->name;
    case WireType::Kind::Opaque: return "custom-encoded " + t->name;
  }
  return "unknown";
}

// Returns false even when an earlier error is kept, so a decode step can return this call
// directly.
bool DecodeContext::mismatch(int64_t wireId, const std::string& target) {
  if (err.ok()) err = Error::New("gob: type mismatch: " + describeWire(types, wireId) + " sent for " + target);
  return false;
}

}  // namespace vorn::gob::internal
