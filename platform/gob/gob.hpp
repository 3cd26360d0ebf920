// The gob stream format: a self-describing binary encoding whose streams carry each type's
// description (name, field names, field types) before its first value, so that a reader
// matches record fields by name. Interoperates with the reference implementation.
//
//   std::string body = vorn::gob::Encode(quotes);      // a fresh stream with one value
//   std::vector<Quote> back;
//   if (auto err = vorn::gob::Decode(body, back); err.failed()) { ... }
//
// Records describe their fields with vorn::record (platform/record/record.hpp); which C++
// types map to which gob types is in codec.hpp.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/gob/decoder.hpp"
#include "platform/gob/encoder.hpp"

namespace vorn::gob {

// A fresh stream holding `v`: its type descriptions, then the value.
template <class T>
std::string Encode(const T& v) {
  Encoder e;
  e.Encode(v);
  return e.take();
}

// Decodes the first value of the stream `data` into `out`. Bytes after that value are not read.
template <class T>
Error Decode(std::string_view data, T& out) {
  return Decoder(data).Decode(out);
}

}  // namespace vorn::gob
