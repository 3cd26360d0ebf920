// The Range request header (RFC 9110 section 14): byte ranges of a representation.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vorn::http {

struct byteRange {
  int64_t start = 0;
  int64_t length = 0;
  // "bytes 0-99/1234".
  std::string contentRange(int64_t size) const;
};

struct rangeRequest {
  enum Status { ok,
                invalid,
                noOverlap };
  Status status = ok;
  std::vector<byteRange> ranges;  // empty with `ok`: no Range header, serve the whole
};

// Parses "bytes=0-99,200-,-50" against a representation of `size` bytes. Ranges that start at
// or past the end are dropped; when that leaves none, the result is `noOverlap` (416). A
// syntax error is `invalid`. An end past the last byte is clipped, a suffix longer than the
// representation is the whole.
rangeRequest parseRange(std::string_view header, int64_t size);

}  // namespace vorn::http
