// The gob format's primitive encodings: unsigned and signed integers, floats, byte strings.
//
// Writers append to a std::string. `Reader` reads from a bounded byte range and never reads
// past it: every read reports failure instead, so a truncated or lying input cannot make the
// decoder run off its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vorn::gob::internal {

// A value below 128 is one byte; otherwise the negated byte count, then big-endian bytes
// without leading zeros. 300 -> FE 01 2C.
void putUint(std::string& b, uint64_t v);
// Bit 0 says "complemented": i >= 0 -> i << 1, else (~i << 1) | 1. -2 -> 03.
void putInt(std::string& b, int64_t v);
// The IEEE-754 bit pattern with its bytes reversed, then as unsigned. 1.5 -> FE F8 3F.
void putFloat(std::string& b, double v);
// Unsigned length, then the bytes.
void putBytes(std::string& b, std::string_view s);

class Reader {
 public:
  Reader() = default;
  Reader(const char* p, size_t n) : p_(reinterpret_cast<const uint8_t*>(p)), n_(n) {}
  explicit Reader(std::string_view s) : Reader(s.data(), s.size()) {}

  size_t remaining() const { return n_; }
  bool empty() const { return n_ == 0; }

  // Each returns false, consuming nothing useful, when the input is short or malformed.
  bool readUint(uint64_t& v);
  bool readInt(int64_t& v);
  bool readFloat(double& v);
  // A length-prefixed byte string; the view points into the input.
  bool readBytes(std::string_view& v);
  // Splits off the next `n` bytes as their own reader.
  bool take(size_t n, Reader& out);
  bool skip(size_t n);

 private:
  const uint8_t* p_ = nullptr;
  size_t n_ = 0;
};

}  // namespace vorn::gob::internal
