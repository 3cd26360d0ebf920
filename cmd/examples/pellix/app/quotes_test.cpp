// The sample quotes the data API serves.
#include <gtest/gtest.h>

#include <vector>

#include "cmd/examples/pellix/app/quotes.hpp"

namespace {

using namespace app;

// The list is spelled out again, so a changed word, author or order fails here. Quote's defaulted
// equality compares both fields of each entry.
TEST(PellixData, SampleQuotesAreFixed) {
  const std::vector<Quote> want = {
      {"Ilse Marrow", "A little copying is better than a little dependency."},
      {"Ilse Marrow", "Don't communicate by sharing memory; share memory by communicating."},
      {"Oskar Brandvik", "When in doubt, use brute force."},
      {"Tamsin Greeve", "The best way to predict the future is to invent it."},
  };
  EXPECT_EQ(sampleQuotes(), want);
}

}  // namespace
