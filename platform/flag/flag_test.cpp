/*
 * Checks the option parser through its public interface, mostly with tables of argument lists and
 * their expected results. Each table case builds a new Options, parses one list, and compares the
 * outcome, the text and, where parsing succeeds, the values behind the option pointers. The last
 * test checks the usage text alone, with a different set of options.
 */
#include "platform/flag/flag.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorn::flag::FlagSet;
using vorn::flag::Outcome;

// The two options of the dev server, as the tests' fixture.
struct Options {
  // Must stay the first member: members are initialised in declaration order, and the two pointers
  // below come from calls on `fs`.
  FlagSet fs{"pellix"};
  std::string* addr = fs.String("addr", ":8085", "listen address");
  bool* watch = fs.Bool("watch", true, "watch sources, rebuild wasm, hot-reload");
};

// Compared byte for byte by the failure and help tests, so a change to either option above must be
// repeated here. The string default appears in quotes, the boolean one without.
const char* kUsage =
    "Usage of pellix:\n"
    "  -addr string\n"
    "    \tlisten address (default \":8085\")\n"
    "  -watch\n"
    "    \twatch sources, rebuild wasm, hot-reload (default true)\n";

// Covers accepted command lines: both dash forms, joined and separate values, repeated options,
// and the ways an option list ends. Only the first "=" splits, so "-addr=a=b" gives "a=b".
TEST(Flag, ParsesValues) {
  struct Case {
    std::vector<std::string> args;
    std::string addr;
    bool watch;
    // What Parse must hand back unread; a "--" that ends the options is not part of it.
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{}, ":8085", true, {}},
      {{"-addr=:9000"}, ":9000", true, {}},
      {{"--addr=:9000"}, ":9000", true, {}},
      {{"-addr", ":9000"}, ":9000", true, {}},
      {{"--addr", ":9000"}, ":9000", true, {}},
      {{"-addr="}, "", true, {}},
      {{"-addr=a=b"}, "a=b", true, {}},
      // The next argument is the value whatever it looks like.
      {{"-addr", "-watch=false"}, "-watch=false", true, {}},
      {{"-addr=a", "-addr=b"}, "b", true, {}},
      {{"-watch"}, ":8085", true, {}},
      {{"-watch=false"}, ":8085", false, {}},
      {{"--watch=false"}, ":8085", false, {}},
      {{"-watch=0"}, ":8085", false, {}},
      {{"-watch=f"}, ":8085", false, {}},
      {{"-watch=F"}, ":8085", false, {}},
      {{"-watch=FALSE"}, ":8085", false, {}},
      {{"-watch=False"}, ":8085", false, {}},
      {{"-watch=false", "-watch=1"}, ":8085", true, {}},
      {{"-watch=false", "-watch=t"}, ":8085", true, {}},
      {{"-watch=false", "-watch=TRUE"}, ":8085", true, {}},
      {{"-watch=false", "-watch=True"}, ":8085", true, {}},
      {{"-watch=false", "-watch"}, ":8085", true, {}},
      // A boolean never takes the next argument: "false" is the first non-option.
      {{"-watch", "false", "-addr=x"}, ":8085", true, {"false", "-addr=x"}},
      {{"--", "-addr=x"}, ":8085", true, {"-addr=x"}},
      {{"-addr=x", "--", "--"}, "x", true, {"--"}},
      {{"serve", "-watch=false"}, ":8085", true, {"serve", "-watch=false"}},
      {{"-", "-watch=false"}, ":8085", true, {"-", "-watch=false"}},
      {{"-watch=false", "", "-addr=x"}, ":8085", false, {"", "-addr=x"}},
  };
  for (const Case& c : cases) {
    // Built anew per case because Parse keeps values set earlier: a shared set would carry
    // "-watch=false" into the next case.
    Options o;
    auto r = o.fs.Parse(c.args);
    std::string where = ::testing::PrintToString(c.args);
    // A wrong outcome ends the whole test here, while the EXPECT checks below let the remaining
    // cases run.
    ASSERT_EQ(r.outcome, Outcome::Parsed) << where << ": " << r.output;
    EXPECT_EQ(r.output, "") << where;
    EXPECT_EQ(r.exitCode(), 0) << where;
    // Read through the pointer obtained before Parse, which shows that parsing writes in place.
    EXPECT_EQ(*o.addr, c.addr) << where;
    EXPECT_EQ(*o.watch, c.watch) << where;
    EXPECT_EQ(r.args, c.rest) << where;
  }
}

// Covers each kind of refusal. Messages name an option with one dash however it was typed, so
// "--nope=1" reports "-nope", whereas syntax errors repeat the argument unchanged.
TEST(Flag, RefusesBadCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-nope"}, "flag provided but not defined: -nope"},
      {{"--nope=1"}, "flag provided but not defined: -nope"},
      {{"-Addr=x"}, "flag provided but not defined: -Addr"},
      {{"-addr"}, "flag needs an argument: -addr"},
      {{"-watch=false", "--addr"}, "flag needs an argument: -addr"},
      {{"-watch=maybe"}, "invalid boolean value \"maybe\" for -watch: parse error"},
      {{"-watch="}, "invalid boolean value \"\" for -watch: parse error"},
      {{"-watch=yes"}, "invalid boolean value \"yes\" for -watch: parse error"},
      {{"-watch=a\"b\n"}, "invalid boolean value \"a\\\"b\\n\" for -watch: parse error"},
      {{"---watch"}, "bad flag syntax: ---watch"},
      {{"-=x"}, "bad flag syntax: -=x"},
      {{"--=x"}, "bad flag syntax: --=x"},
      // Errors stop at the first bad option even when good ones follow.
      {{"-x", "-addr=:1"}, "flag provided but not defined: -x"},
  };
  for (const Case& c : cases) {
    Options o;
    auto r = o.fs.Parse(c.args);
    std::string where = ::testing::PrintToString(c.args);
    ASSERT_EQ(r.outcome, Outcome::Failed) << where;
    EXPECT_EQ(r.exitCode(), 2) << where;
    EXPECT_EQ(r.error, c.error) << where;
    // The error line comes first, then the full usage. In the "-watch=false", "--addr" case the
    // usage still says "default true", since it shows defaults rather than parsed values.
    EXPECT_EQ(r.output, c.error + "\n" + kUsage) << where;
  }
}

// Help is recognised after the dashes and any "=value" are removed, so "--h" and "-h=1" count too.
// In the last case parsing stops at "-help" and never reaches the undefined "-nope".
TEST(Flag, HelpPrintsUsage) {
  for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
           {"-h"}, {"-help"}, {"--help"}, {"--h"}, {"-h=1"}, {"-watch=false", "-help", "-nope"}}) {
    Options o;
    auto r = o.fs.Parse(args);
    std::string where = ::testing::PrintToString(args);
    ASSERT_EQ(r.outcome, Outcome::Help) << where;
    EXPECT_EQ(r.exitCode(), 0) << where;
    EXPECT_EQ(r.output, kUsage) << where;
  }

  // A program that defines "help" itself gets its option instead.
  FlagSet fs("tool");
  bool* help = fs.Bool("help", false, "show help");
  auto r = fs.Parse({"-help"});
  EXPECT_EQ(r.outcome, Outcome::Parsed);
  // The default is false, so true here proves that the bare option reached the defined boolean.
  EXPECT_TRUE(*help);
}

TEST(Flag, UsageLayout) {
  // Alphabetical order whatever the definition order; zero defaults are not shown; a
  // one-letter boolean keeps its usage on its own line; line feeds in a usage are indented.
  FlagSet fs("/usr/bin/tool");
  fs.String("zone", "", "time zone");
  fs.Bool("v", false, "verbose");
  fs.Bool("q", true, "quiet");
  // The tab in the default must come out as a visible \t inside the quotes, while the line feed in
  // the usage starts a new indented line.
  fs.String("path", "a\tb", "search path\nseparated by colons");
  EXPECT_EQ(fs.Usage(),
            "Usage of /usr/bin/tool:\n"
            "  -path string\n"
            "    \tsearch path\n"
            "    \tseparated by colons (default \"a\\tb\")\n"
            "  -q\tquiet (default true)\n"
            "  -v\tverbose\n"
            "  -zone string\n"
            "    \ttime zone\n");
}

}  // namespace
