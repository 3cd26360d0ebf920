// JSON text in the form this system writes it, and a typed reader for JSON from outside.
//
// Encoding is our own, because the escapes are fixed: strings are written with "<", ">" and "&"
// as \u003c, \u003e and \u0026, U+2028 and U+2029 escaped, and every byte that is not part of
// valid UTF-8 as \ufffd, so the text is safe to embed in HTML and parses back unchanged.
//
//   std::string s;
//   vorn::json::AppendString(s, "a<b");   // s == "\"a\\u003cb\""
//   vorn::json::Encode(std::vector<int64_t>{1, 2});   // "[1,2]"
//
// Decoding is typed: the target's C++ type says what each JSON value must be.
//
//   repoInfo r;
//   if (auto err = vorn::json::Decode(body, r); err.failed()) show(err.message());
//
// Supported value types, both ways: bool; integers (int64_t, uint64_t, ...); float and double;
// std::string; std::vector<uint8_t> (a Base64 string); std::vector<T>; std::map<std::string, T>
// (keys in byte order); std::optional<T> (null when absent); and records that describe their
// fields with platform/record/record.hpp (an object with one member per field, named by the
// field's JSON name). A std::vector is always an existing list, written as [] when empty.
#pragma once

#include <string>
#include <string_view>

#include "platform/error/error.hpp"
#include "platform/json/internal/decode.hpp"
#include "platform/json/internal/encode.hpp"
#include "platform/json/internal/types.hpp"
#include "platform/json/internal/view.hpp"

namespace vorn::json {

// Appends s as a JSON string, quotes included: \" and \\; \b \f \n \r \t; other bytes below
// 0x20 as \u00xx (lower-case hex); "<" ">" "&" as \u003c \u003e \u0026; U+2028 and U+2029 as
// \u2028 and \u2029; each byte that is not part of valid UTF-8 as \ufffd; all else unchanged.
void AppendString(std::string& out, std::string_view s);

// AppendString into a new string.
std::string String(std::string_view s);

// Appends the JSON text of v. The only failure is a NaN or infinite floating-point number,
// which is written as null and reported.
template <class T>
Error Append(std::string& out, const T& v);

// The JSON text of v, or the error of Append.
template <class T>
Result<std::string> Encode(const T& v);

// Parses `text` (one JSON value, white space around it allowed) and decodes it into `out`.
//
// Object members are matched to record fields by JSON name, exactly; members without a field
// are ignored, and fields without a member keep the value they had (so a fresh target leaves
// them at zero). An array sets a list's length, decoding into the elements already there; an
// object adds its members to a map, each value decoded from zero. null leaves scalars and
// records as they are, and empties lists, maps and optionals. In strings, each byte that is not
// part of valid UTF-8 and each \u escape of a surrogate outside a pair read as U+FFFD.
//
// A value of the wrong kind (a string for an int64, a fraction for an integer, a number out of
// range) is an error whose message names what was found, what was expected and where ("json:
// cannot decode string into int64 at repoInfo.stargazers_count", "... at [2].Text" inside a
// list, nothing after the type for the outermost value); the rest of the input is still
// decoded, so `out` may be partly filled. Text that is not JSON, longer than
// `limits.maxBytes` or nested deeper than `limits.maxDepth` is an error and leaves `out` as it
// was.
template <class T>
Error Decode(std::string_view text, T& out, const Limits& limits = {});

// --- definitions ---

template <class T>
Error Append(std::string& out, const T& v) {
  Error err;
  internal::encodeValue(out, v, err);
  return err;
}

template <class T>
Result<std::string> Encode(const T& v) {
  std::string out;
  VORN_TRY(Append(out, v));
  return out;
}

template <class T>
Error Decode(std::string_view text, T& out, const Limits& limits) {
  internal::Parsed doc;
  VORN_TRY(doc.parse(text, limits));
  internal::decodeState st;
  internal::where root;
  if constexpr (vorn::record::Record<T>) root.root = T::vornName;
  internal::decodeValue(doc.root(), out, st, root);
  return st.first;
}

}  // namespace vorn::json
