/*
 * Advances through the stream to the next value, storing type definitions met on the way, and
 * leaves msg positioned at the value's content.
 */
#include "platform/gob/decoder.hpp"

namespace vorn::gob {

Error Decoder::nextValue(int64_t& id, internal::Reader& msg) {
  for (;;) {
    if (in_.empty()) return Error::New("gob: no value in stream");
    VORN_TRY(internal::readMessage(in_, msg));
    int64_t t;
    if (!msg.readInt(t)) return Error::New("gob: truncated type id");
    if (t == 0) return Error::New("gob: type id 0");
    if (t < 0) {
      // Negating this one would overflow; other negative ids define the type of their magnitude,
      // so -65 defines 65.
      if (t == INT64_MIN) return Error::New("gob: bad type id");
      VORN_TRY(types_.define(-t, msg));
      if (!msg.empty()) return Error::New("gob: extra data after type definition");
      continue;
    }
    VORN_TRY(types_.validate(t));
    const internal::WireType* w = types_.find(t);
    if (w == nullptr || w->kind != internal::WireType::Kind::Struct) {
      // A non-struct value is preceded by a 0, consumed here so that decoding starts at the value.
      uint64_t delta;
      if (!msg.readUint(delta)) return Error::New("gob: truncated value");
      if (delta != 0) return Error::New("gob: non-zero field delta before a non-struct value");
    }
    id = t;
    return Error();
  }
}

}  // namespace vorn::gob
