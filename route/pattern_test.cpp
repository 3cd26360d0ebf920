#include "route/pattern.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vorn::route {
namespace {

Pattern parse(const std::string& s) {
  auto p = ParsePattern(s);
  EXPECT_TRUE(p.ok()) << s << ": " << p.error().message();
  return p.ok() ? *p : Pattern{};
}

// The first of `patterns`, in match precedence, that matches `path`, and its parameters as
// "name=value" words; "" when none matches.
std::string winner(std::vector<std::string> patterns, const std::string& path) {
  std::vector<Pattern> ps;
  for (const auto& s : patterns) ps.push_back(parse(s));
  std::stable_sort(ps.begin(), ps.end(), Before);
  for (const auto& p : ps) {
    Params params;
    if (!Match(p, path, params)) continue;
    std::string out = p.source;
    for (const auto& [k, v] : params) out += " " + k + "=" + v;
    return out;
  }
  return "";
}

TEST(PatternTest, PathsAgainstPatterns) {
  const std::vector<std::string> table = {"/", "/items", "/items/new", "/items/{id}",
                                          "/items/{id}/edit", "/docs/{rest...}", "/{a}/b/{c}", "/a/{b}/c"};
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"/", "/"},
      {"/items", "/items"},
      // A fixed segment wins over a parameter.
      {"/items/new", "/items/new"},
      {"/items/42", "/items/{id} id=42"},
      {"/items/42/edit", "/items/{id}/edit id=42"},
      // Trailing slash: no empty parameter, no extra segment; the fixed path is exact.
      {"/items/", ""},
      {"/items/42/", ""},
      {"/items//edit", ""},
      // Percent-encoded segments are decoded once; an encoded slash stays inside its parameter.
      {"/items/a%20b", "/items/{id} id=a b"},
      {"/items/a%2Fb", "/items/{id} id=a/b"},
      {"/items/a%2fb/edit", "/items/{id}/edit id=a/b"},
      {"/items/%2541", "/items/{id} id=%41"},
      {"/items/%3Cb%3E", "/items/{id} id=<b>"},
      {"/item%73/new", "/items/new"},
      {"/items/100%", "/items/{id} id=100%"},
      {"/items/%zz", "/items/{id} id=%zz"},
      // The catch-all comes last and takes the rest, possibly empty, but needs its slash.
      {"/docs/a/b", "/docs/{rest...} rest=a/b"},
      {"/docs/a%2Fb/c/", "/docs/{rest...} rest=a/b/c/"},
      {"/docs/", "/docs/{rest...} rest="},
      {"/docs", ""},
      // The first segment that differs decides: fixed "a" before parameter {a}.
      {"/a/b/c", "/a/{b}/c b=b"},
      {"/x/b/c", "/{a}/b/{c} a=x c=c"},
      {"/nothing/here", ""},
      {"", ""},
      {"relative", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(winner(table, c.path), c.want) << c.path;

  // A catch-all loses to a parameter, and to a fixed path, wherever it is registered.
  EXPECT_EQ(winner({"/{rest...}", "/{id}"}, "/x"), "/{id} id=x");
  EXPECT_EQ(winner({"/{rest...}", "/about"}, "/about"), "/about");
  EXPECT_EQ(winner({"/{rest...}", "/about"}, "/"), "/{rest...} rest=");
  EXPECT_EQ(winner({"/{rest...}", "/about"}, "/about/me"), "/{rest...} rest=about/me");
}

TEST(PatternTest, MalformedPatternsSayWhy) {
  struct Case {
    const char* pattern;
    const char* says;
  };
  const Case cases[] = {
      {"items/{id}", "must start with \"/\""},
      {"/items/{id", "whole segment"},
      {"/items/id}", "whole segment"},
      {"/items/x{id}", "whole segment"},
      {"/items/{id}x", "whole segment"},
      {"/items/{i{d}}", "whole segment"},
      {"/items/{}", "needs a name"},
      {"/items/{...}", "needs a name"},
      {"/items/{1d}", "must be an identifier"},
      {"/items/{a-b}", "must be an identifier"},
      {"/docs/{rest...}/more", "must be the last segment"},
      {"/a/{id}/b/{id}", "\"id\" is used twice"},
      {"/a/{id}/{id...}", "\"id\" is used twice"},
  };
  for (const auto& c : cases) {
    auto p = ParsePattern(c.pattern);
    ASSERT_TRUE(p.failed()) << c.pattern;
    EXPECT_NE(p.error().message().find(c.says), std::string::npos) << c.pattern << ": " << p.error().message();
  }
}

TEST(PatternTest, SameShapeIsWhatTwoPagesMustNotShare) {
  EXPECT_TRUE(SameShape(parse("/users/{id}"), parse("/users/{name}")));
  EXPECT_TRUE(SameShape(parse("/d/{a...}"), parse("/d/{b...}")));
  EXPECT_TRUE(SameShape(parse("/about"), parse("/about")));
  EXPECT_FALSE(SameShape(parse("/users/{id}"), parse("/users/{id...}")));
  EXPECT_FALSE(SameShape(parse("/users/{id}"), parse("/users/new")));
  EXPECT_FALSE(SameShape(parse("/users/{id}"), parse("/users/{id}/x")));
  EXPECT_FALSE(parse("/about").HasParams());
  EXPECT_TRUE(parse("/d/{a...}").HasParams());
}

}  // namespace
}  // namespace vorn::route
