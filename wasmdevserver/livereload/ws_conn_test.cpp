/*
 * Checks frameHeader byte for byte around the lengths where its encoding changes form. The last
 * case gives each length byte a different value, so a wrong byte order would show.
 */
#include "wasmdevserver/livereload/ws_conn.hpp"

#include <gtest/gtest.h>

namespace vorn::wasmdevserver::livereload {
namespace {

// Appends byte by byte so that zero bytes are kept; a std::string made from a plain literal would
// stop at the first.
std::string bytes(std::initializer_list<unsigned> b) {
  std::string s;
  for (unsigned v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(FrameHeader, LengthEncodingAtEveryBoundary) {
  struct Case {
    uint64_t n;
    std::string want;
  } cases[] = {
      {0, bytes({0x81, 0x00})},
      {125, bytes({0x81, 0x7d})},
      {126, bytes({0x81, 0x7e, 0x00, 0x7e})},
      {256, bytes({0x81, 0x7e, 0x01, 0x00})},
      {65535, bytes({0x81, 0x7e, 0xff, 0xff})},
      {65536, bytes({0x81, 0x7f, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00})},
      {0x0102030405060708ull, bytes({0x81, 0x7f, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(frameHeader(c.n), c.want) << "n = " << c.n;
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
