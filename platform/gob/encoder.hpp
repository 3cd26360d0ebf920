// Writing a gob stream.
//
// An Encoder is one stream: the first value of each type is preceded by that type's
// description (and those of every type it reaches, sent or not, since the reference decoder
// refuses a struct whose field types it has not seen); later values of a known type are sent
// bare. Encoding cannot fail for the supported types (see codec.hpp).
//
//   vorn::gob::Encoder enc;
//   enc.Encode(quotes);          // definitions, then the list
//   send(enc.take());            // the bytes so far; the encoder still knows its types
#pragma once

#include <string>
#include <utility>

#include "platform/gob/codec.hpp"
#include "platform/gob/type_sink.hpp"

namespace vorn::gob {

class Encoder {
 public:
  // Appends one value as a message, after any descriptions not yet sent.
  template <class T>
  void Encode(const T& v) {
    using C = internal::Codec<T>;
    int64_t id = C::define(sink_);
    std::string body;
    internal::putInt(body, id);
    // A value that is not a struct carries a zero field delta first.
    if (!C::isStruct) internal::putUint(body, 0);
    C::encode(body, v);
    sink_.message(body);
  }

  // The stream written so far.
  const std::string& bytes() const { return sink_.out; }
  // Hands the bytes so far over and starts an empty buffer; type knowledge is kept, so what
  // follows continues the same stream.
  std::string take() { return std::exchange(sink_.out, std::string()); }

 private:
  internal::TypeSink sink_;
};

}  // namespace vorn::gob
