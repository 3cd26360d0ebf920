/*
 * Checks the lexical rules of Clean and Join against tables of inputs and exact expected strings,
 * so a new case is one more row and no file needs to exist.
 */
#include "platform/path/path.hpp"

#include <gtest/gtest.h>

namespace {

TEST(Path, Clean) {
  struct Case {
    const char* in;
    const char* want;
  };
  // Relative and rooted paths differ once ".." runs out of elements: "a/b/../../.." uses two on b
  // and a and keeps the third, giving "..", while "/a/../../b" drops the surplus one at the root,
  // giving "/b".
  const Case cases[] = {
      {"", "."},
      {".", "."},
      {"/", "/"},
      {"//", "/"},
      {"abc", "abc"},
      {"abc/", "abc"},
      {"/abc/", "/abc"},
      {"a//b", "a/b"},
      {"a/./b", "a/b"},
      {"a/b/..", "a"},
      {"a/b/../..", "."},
      {"a/b/../../..", ".."},
      {"../../a", "../../a"},
      {"../a/../..", "../.."},
      {"/..", "/"},
      {"/../a", "/a"},
      {"/a/../../b", "/b"},
      {"/a/b/c/../../d/", "/a/d"},
      {"a/../b/./c//", "b/c"},
      {"/./", "/"},
      {"..a/b", "..a/b"},
      {"/...", "/..."},
  };
  // EXPECT rather than ASSERT, so one failing row does not hide the rows after it; the message
  // names the input.
  for (const Case& c : cases) EXPECT_EQ(vorn::path::Clean(c.in), c.want) << "Clean(\"" << c.in << "\")";
}

TEST(Path, Join) {
  struct Case {
    const char* a;
    const char* b;
    const char* want;
  };
  const Case cases[] = {
      {"", "", ""},
      {"a", "", "a"},
      {"", "b", "b"},
      {"./wwwroot", "/app.css", "wwwroot/app.css"},
      {"wwwroot", "app.wasm", "wwwroot/app.wasm"},
      {"wwwroot", "/", "wwwroot"},
      // Join alone does not contain a path: callers clean a rooted path first.
      {"wwwroot", "/../../etc/passwd", "../etc/passwd"},
      {"wwwroot", "/etc/passwd", "wwwroot/etc/passwd"},
      {"/srv/", "/x/../y", "/srv/y"},
      {"../../..", "webui", "../../../webui"},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::path::Join(c.a, c.b), c.want) << c.a << " + " << c.b;
}

}  // namespace
