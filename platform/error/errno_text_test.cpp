/*
 * Checks that error descriptions come out with a lower-case initial, first through errno values
 * and then on chosen strings. The errno rows depend on the wording of the system's C library.
 */
#include "platform/error/errno_text.hpp"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(ErrnoText, WritesTheSystemDescriptionInLowerCase) {
  struct Case {
    int err;
    const char* want;
  } cases[] = {
      {ENOTDIR, "not a directory"},
      {ENOENT, "no such file or directory"},
      {EADDRINUSE, "address already in use"},
      {EACCES, "permission denied"},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::ErrnoText(c.err), c.want) << c.err;
}

// "RFS" stays because a second capital follows the first, while a lone "X" has no successor and is
// lowered.
TEST(LowerInitial, LowersOnlyAnInitialThatStartsNoAcronym) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Temporary failure in name resolution", "temporary failure in name resolution"},
      {"RFS specific error", "RFS specific error"},
      {"already lower", "already lower"},
      {"X", "x"},
      {"", ""},
      {"\xc3\x89tat", "\xc3\x89tat"},  // not ASCII: left alone
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::LowerInitial(c.in), c.want) << c.in;
}

}  // namespace
