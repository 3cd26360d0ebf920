/*
 * Walks the comma-separated elements of a Range header once, turning each into a start and length,
 * and formats such a pair for the answer. A malformed element discards everything gathered so far;
 * one that selects no bytes is only dropped and remembered for the final status.
 */
#include "platform/http/byte_range.hpp"

#include "platform/text/ascii.hpp"
#include "platform/text/decimal.hpp"

namespace vorn::http {

std::string byteRange::contentRange(int64_t size) const {
  // The last position is inclusive, so length must be at least 1, as in every range parseRange
  // returns.
  return "bytes " + std::to_string(start) + "-" + std::to_string(start + length - 1) + "/" +
         std::to_string(size);
}

rangeRequest parseRange(std::string_view header, int64_t size) {
  rangeRequest out;
  if (header.empty()) return out;
  constexpr std::string_view kUnit = "bytes=";
  if (header.substr(0, kUnit.size()) != kUnit) return {rangeRequest::invalid, {}};
  std::string_view rest = header.substr(kUnit.size());
  bool droppedPastEnd = false;
  while (true) {
    size_t comma = rest.find(',');
    std::string_view one = text::TrimOWS(rest.substr(0, comma));
    // Empty elements are skipped: "bytes=0-9,,20-29" gives two ranges.
    if (!one.empty()) {
      size_t dash = one.find('-');
      if (dash == std::string_view::npos) return {rangeRequest::invalid, {}};
      std::string_view first = text::TrimOWS(one.substr(0, dash));
      std::string_view last = text::TrimOWS(one.substr(dash + 1));
      byteRange r;
      bool keep = true;
      if (first.empty()) {
        // "-N": the last N bytes.
        int64_t n = text::ParseCount(last);
        if (n < 0) return {rangeRequest::invalid, {}};
        if (n > size) n = size;
        r.start = size - n;
        r.length = n;
        // "-0", or any suffix of an empty representation, selects no byte at all.
        if (n == 0) {
          droppedPastEnd = true;
          keep = false;
        }
      } else {
        int64_t start = text::ParseCount(first);
        if (start < 0) return {rangeRequest::invalid, {}};
        int64_t end = size - 1;
        if (!last.empty()) {
          end = text::ParseCount(last);
          // Compared before clipping: with size 1000, "1500-1600" is past the end, but clipped
          // first to 999 it would be invalid.
          if (end < 0 || start > end) return {rangeRequest::invalid, {}};
          if (end >= size) end = size - 1;
        }
        if (start >= size) {
          droppedPastEnd = true;
          keep = false;
        } else {
          r.start = start;
          r.length = end - start + 1;
        }
      }
      if (keep) out.ranges.push_back(r);
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  // One surviving range outweighs dropped ones; "bytes=," drops nothing and stays ok with no
  // ranges.
  if (droppedPastEnd && out.ranges.empty()) return {rangeRequest::noOverlap, {}};
  return out;
}

}  // namespace vorn::http
