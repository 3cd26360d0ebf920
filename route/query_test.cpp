/*
 * Checks on literal strings how queries decode and links split.
 */
#include "route/query.hpp"

#include <gtest/gtest.h>

namespace vorn::route {
namespace {

TEST(QueryTest, ValuesAreDecodedAsFormsEncodeThem) {
  struct Case {
    const char* query;
    const char* name;
    const char* want;
  };
  // A repeated name gives its first value, and a missing one the same "" as a bare flag. The lone
  // "%" of 100% starts no escape and stays.
  const Case cases[] = {
      {"tab=activity", "tab", "activity"},
      {"q=a+b%26c&tab=x", "q", "a b&c"},
      {"a=1&a=2", "a", "1"},
      {"a=1&&b=2", "b", "2"},
      {"flag&b=2", "flag", ""},
      {"na%6De=v", "name", "v"},
      {"x=%3Cb%3E", "x", "<b>"},
      {"x=100%", "x", "100%"},
      {"x=1", "y", ""},
      {"", "x", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(QueryValue(c.query, c.name), c.want) << c.query << " " << c.name;
  auto all = ParseQuery("b=2&a=&c");
  // Both "a=" and "c" count as pairs with empty values. ASSERT stops the test before all[2] could
  // read past a shorter list.
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0], (std::pair<std::string, std::string>{"b", "2"}));
  EXPECT_EQ(all[2], (std::pair<std::string, std::string>{"c", ""}));
}

TEST(QueryTest, SplitLinkSeparatesPathQueryAndFragment) {
  EXPECT_EQ(SplitLink("/items/4?tab=a#top"), (std::pair<std::string_view, std::string_view>{"/items/4", "tab=a"}));
  EXPECT_EQ(SplitLink("/items"), (std::pair<std::string_view, std::string_view>{"/items", ""}));
  // This "?" follows the "#", so it belongs to the fragment and the query is empty.
  EXPECT_EQ(SplitLink("/items#x?y"), (std::pair<std::string_view, std::string_view>{"/items", ""}));
  EXPECT_EQ(SplitLink("/?"), (std::pair<std::string_view, std::string_view>{"/", ""}));
}

}  // namespace
}  // namespace vorn::route
