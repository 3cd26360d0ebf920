// Integers written in decimal, without locale or printf: "-9223372036854775808", "0", "42".
#pragma once

#include <cstdint>
#include <string>

namespace vorn::text {

// Appends `v` in decimal to `out` (a distinct name, so that an int argument is never ambiguous).
void AppendUnsignedDecimal(std::string& out, uint64_t v);
// Appends `v` in decimal to `out`, with a leading '-' when negative (INT64_MIN included).
void AppendDecimal(std::string& out, int64_t v);
// `v` in decimal.
std::string Decimal(int64_t v);

}  // namespace vorn::text
