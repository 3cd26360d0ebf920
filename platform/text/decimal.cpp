/*
 * Produces digits by repeated division by ten, with the signed forms reduced to the unsigned one.
 */
#include "platform/text/decimal.hpp"

namespace vorn::text {

void AppendUnsignedDecimal(std::string& out, uint64_t v) {
  // 2^64 - 1 has 20 digits.
  char buf[20];
  int i = 20;
  // The lowest digit comes first, so the buffer fills from the back; testing at the end makes 0
  // yield one digit.
  do {
    buf[--i] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  out.append(buf + i, 20 - i);
}

void AppendDecimal(std::string& out, int64_t v) {
  if (v < 0) {
    out += '-';
    // Negate in unsigned arithmetic: -INT64_MIN does not fit an int64_t.
    AppendUnsignedDecimal(out, ~static_cast<uint64_t>(v) + 1);
    return;
  }
  AppendUnsignedDecimal(out, static_cast<uint64_t>(v));
}

std::string Decimal(int64_t v) {
  std::string out;
  AppendDecimal(out, v);
  return out;
}

}  // namespace vorn::text
