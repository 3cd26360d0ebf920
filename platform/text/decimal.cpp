/*
 * Appends integers to strings by way of a stack buffer and reads digit strings back, with -1 as
 * the only failure value.
 */
#include "platform/text/decimal.hpp"

#include <limits>

namespace vorn::text {

void AppendUnsignedDecimal(std::string& out, uint64_t v) {
  char buf[kDecimalRoom];
  out.append(buf, WriteUnsignedDecimal(buf, v));
}

void AppendDecimal(std::string& out, int64_t v) {
  char buf[kDecimalRoom + 1];
  out.append(buf, WriteDecimal(buf, v));
}

std::string Decimal(int64_t v) {
  std::string out;
  AppendDecimal(out, v);
  return out;
}

int64_t ParseCount(std::string_view s) {
  if (s.empty()) return -1;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    // Tested before multiplying, because signed overflow is undefined: after 922337203685477580 a
    // digit 7 still fits, while 8 gives -1.
    if (v > (std::numeric_limits<int64_t>::max() - (c - '0')) / 10) return -1;
    v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace vorn::text
