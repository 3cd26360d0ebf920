/*
 * Runs pageAge over a table of queries, mapping nullopt to -1 so that one number can express both
 * outcomes.
 */
#include "wasmdevserver/livereload/page_age.hpp"

#include <gtest/gtest.h>

namespace vorn::wasmdevserver::livereload {
namespace {

TEST(PageAge, ReadFromTheQuery) {
  struct Case {
    const char* query;
    // -1 cannot clash with a real result, since pageAge accepts digits only and so returns no
    // negative age.
    long long ms;  // -1: none
  };
  const Case cases[] = {
      {"age=1500", 1500},
      {"age=0", 0},
      {"x=1&age=42", 42},
      {"age=7&age=9", 7},
      {"", -1},
      {"age=", -1},
      {"age=-3", -1},
      {"age=1.5", -1},
      {"age=12x", -1},
      {"age=1234567890", -1},
      {"page_age=5", -1},
      {"xage=5", -1},
      {"age", -1},
  };
  for (const Case& c : cases) {
    auto got = pageAge(c.query);
    EXPECT_EQ(got ? got->count() : -1, c.ms) << c.query;
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
