/*
 * Feeds literal build outputs to compilerWarnings and compares the extracted items exactly, line
 * breaks included, then checks the log text before and after a merge. No compiler runs, so each
 * expected item follows from the text beside it alone.
 */
#include "wasmdevserver/watch/compiler_warnings.hpp"

#include <gtest/gtest.h>

namespace vorn::wasmdevserver::watch {
namespace {

TEST(CompilerWarnings, FindsEachWarningWithItsLines) {
  struct Case {
    const char* name;
    std::string output;
    std::vector<std::string> want;
  };
  // Has no final line feed, because an item's lines are joined by line feeds with none after the
  // last; the case that uses it adds its own before the summary line.
  const std::string clangUnused =
      "/home/dev/shop/app/home.cpp:12:7: warning: unused variable 'x' [-Wunused-variable]\n"
      "  int x = 1;\n"
      "      ^";
  // In the case of a place seen twice, a.cpp:1:2 and a.cpp:1:3 both reduce to the place a.cpp:1,
  // so the first wording stays; a.cpp:2:2 repeats that wording but is another place and is kept.
  // In the last case "echo 'x" is neither a location nor a known tool, and the other line is
  // rejected for its leading space.
  const std::vector<Case> cases = {
      {"no warnings", "[1/2] Building CXX object app.obj\n[2/2] Linking CXX executable app.wasm\n", {}},
      {"clang, between progress lines",
       "[1/3] Building CXX object CMakeFiles/app.dir/app/home.cpp.obj\n" + clangUnused +
           "\n1 warning generated.\n[2/3] Linking CXX executable app.wasm\n",
       {clangUnused}},
      {"included from, and a note",
       "In file included from /a/app/home.cpp:3:\n/a/app/x.hpp:4:1: warning: w [-Wx]\nint y;\n^\n"
       "/a/app/x.hpp:2:1: note: declared here\nint z;\n^\n2 warnings generated.\n",
       {"In file included from /a/app/home.cpp:3:\n/a/app/x.hpp:4:1: warning: w [-Wx]\nint y;\n^\n"
        "/a/app/x.hpp:2:1: note: declared here\nint z;\n^"}},
      {"GCC, with its context line",
       "/a/app/home.cpp: In function 'void f()':\n/a/app/home.cpp:3:7: warning: unused variable 'x' "
       "[-Wunused-variable]\n    3 |   int x;\n      |       ^\n",
       {"/a/app/home.cpp: In function 'void f()':\n/a/app/home.cpp:3:7: warning: unused variable 'x' "
        "[-Wunused-variable]\n    3 |   int x;\n      |       ^"}},
      {"two in a row, and the linker's",
       "a.cpp:1:2: warning: one\n a\na.cpp:5:2: warning: two\nwasm-ld: warning: function signature mismatch: f\n",
       {"a.cpp:1:2: warning: one\n a", "a.cpp:5:2: warning: two", "wasm-ld: warning: function signature mismatch: f"}},
      {"errors are not warnings",
       "a.cpp:1:2: error: broken\nint = ;\nFAILED: a.obj\nld: error: undefined symbol: f\n",
       {}},
      {"a warning at a place seen counts once (another compiler's words, column)",
       "a.cpp:1:2: warning: one\na.cpp:1:3: warning: one, in other words\na.cpp:2:2: warning: one\n",
       {"a.cpp:1:2: warning: one", "a.cpp:2:2: warning: one"}},
      {"CR LF line ends", "a.cpp:1:2: warning: one\r\n x\r\n", {"a.cpp:1:2: warning: one\n x"}},
      {"a line with warning: that is not a diagnostic", "echo 'x: warning: y'\n  a.cpp:1:1: warning: indented\n", {}},
  };
  for (const auto& c : cases) {
    CompilerWarnings w = compilerWarnings(c.output);
    EXPECT_EQ(w.items, c.want) << c.name;
    EXPECT_EQ(w.count(), static_cast<int64_t>(c.want.size())) << c.name;
  }
}

TEST(CompilerWarnings, LogTextHasACountLineThenTheWarnings) {
  CompilerWarnings w = compilerWarnings("a.cpp:1:2: warning: one\n x\n");
  EXPECT_EQ(warningsLogText(w), "1 compiler warning:\na.cpp:1:2: warning: one\n x\n");
  // The merge changes w in place: a.cpp:1 is already held, so only b.cpp:3 is added, and the next
  // check sees two items and the plural heading.
  EXPECT_EQ(mergeWarnings(w, compilerWarnings("a.cpp:1:2: warning: one\n x\nb.cpp:3:4: warning: two\n")), 1);
  EXPECT_EQ(warningsLogText(w), "2 compiler warnings:\na.cpp:1:2: warning: one\n x\nb.cpp:3:4: warning: two\n");
}

}  // namespace
}  // namespace vorn::wasmdevserver::watch
