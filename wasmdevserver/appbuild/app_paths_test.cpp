/*
 * Checks relativeToApp on whole outputs, comparing the complete returned string so that a lost
 * newline or a changed byte elsewhere also fails.
 */
#include "wasmdevserver/appbuild/app_paths.hpp"

#include <gtest/gtest.h>

namespace vorn::wasmdevserver::appbuild {
namespace {

TEST(AppPaths, DiagnosticPathsBecomeRelativeToTheAppFolder) {
  // Two names for one folder: the first that matches a line is taken off, and a line matching
  // neither stays as it is.
  const std::vector<std::string> app = {"/home/dev/shop", "/link/shop"};
  struct Case {
    std::string in, want;
  };
  // The warning has no final newline, so the last line must end at the end of the output. In the
  // shopping path, the 14 characters of /home/dev/shop match but the next is 'p', not '/', so
  // nothing is removed.
  const std::vector<Case> cases = {
      {"/home/dev/shop/app/pages.cpp:42:17: error: x\n", "app/pages.cpp:42:17: error: x\n"},
      {"/link/shop/app/pages.cpp:1:2: warning: y", "app/pages.cpp:1:2: warning: y"},
      {"In file included from /home/dev/shop/app/x.cpp:3:\n                 from /home/dev/shop/app/y.hpp:1:\n",
       "In file included from app/x.cpp:3:\n                 from app/y.hpp:1:\n"},
      {"/home/dev/shop/app/a.cpp: In function 'void f()':\n", "app/a.cpp: In function 'void f()':\n"},
      // Untouched: command lines, other folders, a folder that only starts alike, mid-line paths.
      {"/usr/bin/clang++ -c /home/dev/shop/app/a.cpp\n", "/usr/bin/clang++ -c /home/dev/shop/app/a.cpp\n"},
      {"/home/dev/vorn/webui/x.hpp:1:1: note: z\n", "/home/dev/vorn/webui/x.hpp:1:1: note: z\n"},
      {"/home/dev/shopping/a.cpp:1:1: error: e\n", "/home/dev/shopping/a.cpp:1:1: error: e\n"},
      {"  /home/dev/shop/a.cpp\n", "  /home/dev/shop/a.cpp\n"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(relativeToApp(c.in, app), c.want) << c.in;
}

}  // namespace
}  // namespace vorn::wasmdevserver::appbuild
