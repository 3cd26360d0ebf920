// Reading a gob stream.
//
// A Decoder reads messages in order: type definitions are stored, and `Decode` returns at the
// first value message, decoded into the target by field names. Everything it reads is
// untrusted: every failure (truncation, a length or count past the input, an undefined type
// id, nesting past the bound, an integer out of the target's range, a wire type that does not
// fit the target) is a returned vorn::Error, never a crash. Types are checked before any byte of
// the value is read: a received field whose wire type does not fit the target's field fails
// even when the value leaves that field out, and a record target that shares no field name
// with the received struct fails (the stream holds some other record). The target may be
// partly filled after an error.
//
// Where the reference decoder is lenient, so is this one, so that both accept the same
// streams: a struct open when its message ends is complete (its 00 terminator may be missing),
// and bytes left in a value's message after the value are dropped.
//
//   std::vector<Quote> quotes;
//   VORN_TRY(vorn::gob::Decoder(body).Decode(quotes));
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/gob/codec.hpp"
#include "platform/gob/primitive.hpp"
#include "platform/gob/wire_types.hpp"

namespace vorn::gob {

class Decoder {
 public:
  // `data` must outlive the decoder.
  explicit Decoder(std::string_view data) : in_(data) {}

  // Reads definitions up to the next value and decodes that value into `out`.
  template <class T>
  Error Decode(T& out) {
    internal::Reader msg;
    int64_t id = 0;
    VORN_TRY(nextValue(id, msg));
    VORN_TRY(internal::checkTarget<T>(types_, id));
    internal::DecodeContext d{msg, in_, types_, Error()};
    if (!internal::Codec<T>::decode(d, id, out, 0)) return d.err;
    // Bytes left in the value's message are dropped, as the reference decoder drops them.
    return Error();
  }

  // True when every byte of the input has been read.
  bool done() const { return in_.empty(); }

 private:
  // Reads messages until a value message; leaves `msg` at the value's first byte (after the
  // zero delta of a non-struct value).
  Error nextValue(int64_t& id, internal::Reader& msg);

  internal::Reader in_;
  internal::WireTypes types_;
};

}  // namespace vorn::gob
