/*
 * Builds the sample quotes from literals on each call, so a caller may change its list without
 * affecting what later calls return.
 */
#include "cmd/examples/pellix/app/quotes.hpp"

namespace app {

std::vector<Quote> sampleQuotes() {
  return {
      {"Ilse Marrow", "A little copying is better than a little dependency."},
      {"Ilse Marrow", "Don't communicate by sharing memory; share memory by communicating."},
      {"Oskar Brandvik", "When in doubt, use brute force."},
      {"Tamsin Greeve", "The best way to predict the future is to invent it."},
  };
}

}  // namespace app
