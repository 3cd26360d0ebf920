/*
 * Checks which texts count as part of the program's read-only image, and that a remembered escape
 * scan does not answer for a different text at the same address.
 */
#include "vdom/internal/static_text.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

namespace vorn::vdom::internal {
namespace {

char writable[] = "text in writable data, which may change under a node";

TEST(StaticText, OnlyTheProgramsReadOnlyImageCounts) {
  static constexpr std::string_view literal = "a literal in the read-only image";
  // Needs a non-empty programImage: with an empty span every text is reported as not static.
  EXPECT_TRUE(InStaticImage(literal));
  EXPECT_TRUE(InStaticImage(literal.substr(3, 10)));
  const std::string heap(literal);
  char stack[40] = "text on the stack";
  EXPECT_FALSE(InStaticImage(heap));
  EXPECT_FALSE(InStaticImage(std::string_view(stack)));
  EXPECT_FALSE(InStaticImage(std::string_view(writable)));
  // A view that starts in the image but runs past its end is not all static.
  EXPECT_FALSE(InStaticImage(std::string_view(literal.data(), static_cast<std::size_t>(1) << 40)));
}

TEST(StaticText, RememberedScansFollowAddressAndLength) {
  auto memo = std::make_unique<escapeMemo>();
  static constexpr std::string_view dirty = "clean for a while, then <b>";
  // Ends just before the '<' at index 24: same address and slot as dirty, opposite answer. A
  // lookup by address alone would return dirty's result here.
  const std::string_view clean = dirty.substr(0, 24);
  for (int round = 0; round < 3; ++round) {
    EXPECT_FALSE(StaticTextEscapeFree(*memo, dirty));
    EXPECT_TRUE(StaticTextEscapeFree(*memo, clean));
    EXPECT_TRUE(StaticTextEscapeFree(*memo, dirty.substr(1, 20)));
    EXPECT_FALSE(StaticTextEscapeFree(*memo, dirty.substr(1)));
  }
}

}  // namespace
}  // namespace vorn::vdom::internal
