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
// without leading zeros. 300 -> FE 01 2C. The one-byte case, which field deltas, lengths and
// small counts nearly always are, is inline.
void putLongUint(std::string& b, uint64_t v);
inline void putUint(std::string& b, uint64_t v) {
  if (v < 128) {
    b.push_back(static_cast<char>(v));
    return;
  }
  putLongUint(b, v);
}
// Bit 0 says "complemented": i >= 0 -> i << 1, else (~i << 1) | 1. -2 -> 03.
inline void putInt(std::string& b, int64_t v) {
  // Work in unsigned arithmetic: shifting a negative signed value is where overflow hides.
  uint64_t u = static_cast<uint64_t>(v);
  putUint(b, v < 0 ? ((~u) << 1) | 1 : u << 1);
}
// The IEEE-754 bit pattern with its bytes reversed, then as unsigned. 1.5 -> FE F8 3F.
void putFloat(std::string& b, double v);
// Unsigned length, then the bytes.
inline void putBytes(std::string& b, std::string_view s) {
  putUint(b, s.size());
  b.append(s);
}

class Reader {
 public:
  Reader() = default;
  Reader(const char* p, size_t n) : p_(reinterpret_cast<const uint8_t*>(p)), n_(n) {}
  explicit Reader(std::string_view s) : Reader(s.data(), s.size()) {}

  size_t remaining() const { return n_; }
  bool empty() const { return n_ == 0; }

  // Each returns false, consuming nothing useful, when the input is short or malformed. The
  // one-byte numbers that most of a stream is made of are read inline.
  bool readUint(uint64_t& v) {
    if (n_ != 0 && p_[0] < 128) {
      v = p_[0];
      p_++;
      n_--;
      return true;
    }
    return readLongUint(v);
  }
  bool readInt(int64_t& v) {
    uint64_t u;
    if (!readUint(u)) return false;
    uint64_t x = (u & 1) ? ~(u >> 1) : (u >> 1);
    v = static_cast<int64_t>(x);
    return true;
  }
  bool readFloat(double& v);
  // A length-prefixed byte string; the view points into the input.
  bool readBytes(std::string_view& v) {
    uint64_t len;
    if (!readUint(len) || len > n_) return false;
    v = std::string_view(reinterpret_cast<const char*>(p_), static_cast<size_t>(len));
    p_ += len;
    n_ -= static_cast<size_t>(len);
    return true;
  }
  // Splits off the next `n` bytes as their own reader.
  bool take(size_t n, Reader& out);
  bool skip(size_t n);

 private:
  bool readLongUint(uint64_t& v);

  const uint8_t* p_ = nullptr;
  size_t n_ = 0;
};

}  // namespace vorn::gob::internal
