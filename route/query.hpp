// The query of a page's address, decoded as browsers encode forms and links
// (application/x-www-form-urlencoded): pairs separated by "&", "+" for a space, %XX escapes.
//
//   QueryValue("tab=activity&q=a+b%26c", "q");  // "a b&c"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vorn::route {

// Every name=value pair of `rawQuery` (without the "?"), decoded, in order; a pair without
// "=" has an empty value, empty pairs ("a=1&&b=2") are skipped.
std::vector<std::pair<std::string, std::string>> ParseQuery(std::string_view rawQuery);

// The decoded value of the first pair named `name`, or "" when there is none.
std::string QueryValue(std::string_view rawQuery, std::string_view name);

// Splits a link ("/items/4?tab=a#top") into its path and its query (without "?"); the
// fragment is neither.
std::pair<std::string_view, std::string_view> SplitLink(std::string_view link);

}  // namespace vorn::route
