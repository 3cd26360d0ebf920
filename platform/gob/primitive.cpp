/*
 * Packs wide integers and doubles into count-prefixed big-endian bytes and unpacks them, with p_
 * and n_ moving together only after a length check, so a failed read consumes nothing.
 */
#include "platform/gob/primitive.hpp"

#include <cstring>

namespace vorn::gob::internal {

void putLongUint(std::string& b, uint64_t v) {
  char buf[9];
  int n = 0;
  for (uint64_t x = v; x != 0; x >>= 8) n++;
  buf[0] = static_cast<char>(-n);
  // Lowest byte goes last, at buf[n].
  for (int i = 0; i < n; i++) buf[n - i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  b.append(buf, static_cast<size_t>(n) + 1);
}

void putFloat(std::string& b, double v) {
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  uint64_t rev = 0;
  for (int i = 0; i < 8; i++) {
    // Reversal turns the mantissa's trailing zero bytes into leading ones, which putUint drops:
    // 1.5 is 3FF8000000000000, reversed F83F.
    rev = (rev << 8) | (bits & 0xFF);
    bits >>= 8;
  }
  putUint(b, rev);
}

bool Reader::readLongUint(uint64_t& v) {
  if (n_ == 0) return false;
  uint8_t first = p_[0];
  size_t count = 256 - first;  // 0xFF -> 1 byte ... 0xF8 -> 8 bytes
  // First bytes 0x00 to 0xF7 give counts above 8 and are rejected, so x cannot overflow.
  if (count > 8 || count + 1 > n_) return false;
  uint64_t x = 0;
  for (size_t i = 1; i <= count; i++) x = (x << 8) | p_[i];
  v = x;
  p_ += count + 1;
  n_ -= count + 1;
  return true;
}

bool Reader::readFloat(double& v) {
  uint64_t u;
  if (!readUint(u)) return false;
  uint64_t bits = 0;
  for (int i = 0; i < 8; i++) {
    bits = (bits << 8) | (u & 0xFF);
    u >>= 8;
  }
  std::memcpy(&v, &bits, sizeof v);
  return true;
}

bool Reader::take(size_t n, Reader& out) {
  if (n > n_) return false;
  // Copies no bytes: out views the same buffer, which must outlive it.
  out.p_ = p_;
  out.n_ = n;
  p_ += n;
  n_ -= n;
  return true;
}

bool Reader::skip(size_t n) {
  if (n > n_) return false;
  p_ += n;
  n_ -= n;
  return true;
}

}  // namespace vorn::gob::internal
