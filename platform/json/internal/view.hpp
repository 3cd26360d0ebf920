// A read-only view of a parsed JSON document, so that the typed decoder templates need no
// parser headers. The parser (RapidJSON) stays private to the .cpp; a `View` is a thin handle
// into the document that `Parsed` owns and is valid as long as that `Parsed` lives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/error/error.hpp"

namespace vorn::json {

// Bounds applied while parsing untrusted text.
struct Limits {
  // Longest input accepted, in bytes.
  std::size_t maxBytes = 16u << 20;
  // Deepest nesting of arrays and objects accepted (1 = a flat array or object).
  int maxDepth = 512;
};

namespace internal {

enum class Kind : std::uint8_t { Null,
                                 Bool,
                                 Number,
                                 String,
                                 Array,
                                 Object };

// "null", "bool", "number", "string", "array" or "object".
const char* kindName(Kind k);

class View {
 public:
  Kind kind() const;
  bool boolean() const;
  // The number as an integer when it is one that fits; false otherwise (fractions, exponents
  // beyond the integer range, non-numbers).
  bool int64(std::int64_t& out) const;
  bool uint64(std::uint64_t& out) const;
  // The number as a double (any number).
  double number() const;
  // Appends the number as decimal text, for messages.
  void appendNumber(std::string& out) const;
  std::string_view string() const;
  // Array elements and object members; 0 for other kinds.
  std::size_t size() const;
  View element(std::size_t i) const;
  std::string_view key(std::size_t i) const;
  View member(std::size_t i) const;

 private:
  friend class Parsed;
  explicit View(const void* v) : v_(v) {}
  const void* v_;
};

// Owns one parsed document.
class Parsed {
 public:
  Parsed();
  ~Parsed();
  Parsed(Parsed&&) noexcept;
  Parsed& operator=(Parsed&&) noexcept;

  // Parses `text` as one JSON value (surrounding white space allowed, nothing else), within
  // `limits`. On error the document is empty.
  Error parse(std::string_view text, const Limits& limits);
  View root() const;

 private:
  struct doc;
  std::unique_ptr<doc> d_;
};

// Appends the shortest text that reads back as `v` in the form the encoder writes floats;
// false for NaN and infinities, which JSON cannot carry. `bits` is 32 or 64.
bool appendFloat(std::string& out, double v, int bits);
// Standard Base64 (RFC 4648, with padding), for byte strings.
void appendBase64(std::string& out, const std::uint8_t* p, std::size_t n);
bool decodeBase64(std::string_view s, std::string& bytes);
// Copies s, replacing each byte that is not part of valid UTF-8 by U+FFFD.
void appendValidUTF8(std::string& out, std::string_view s);

}  // namespace internal
}  // namespace vorn::json
