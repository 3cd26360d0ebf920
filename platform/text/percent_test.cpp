/*
 * Checks which bytes get escaped and how.
 */
#include "platform/text/percent.hpp"

#include <gtest/gtest.h>

namespace vorn::text {
namespace {

TEST(Percent, EncodesTheBytesTheCallerDoesNotKeepWithUpperCaseHex) {
  std::string out = "/";
  // Keeps 0x21 to 0x7E, so the space, DEL and both bytes of the accented letter are escaped.
  AppendPercentEncoded(out, "a b\xC3\xA9~\x7F", [](unsigned char c) { return c > ' ' && c < 0x7F; });
  EXPECT_EQ(out, "/a%20b%C3%A9~%7F");
  std::string all;
  // The length 2 makes the NUL count.
  AppendPercentEncoded(all, std::string_view("\0\xFF", 2), [](unsigned char) { return false; });
  EXPECT_EQ(all, "%00%FF");
}

}  // namespace
}  // namespace vorn::text
