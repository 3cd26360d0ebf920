// A tiny timing loop shared by the benchmark programs: best rate over a few rounds, so a noisy
// neighbour on a shared machine lowers a round, not the result. Each program prints one JSON
// line that bench/run reads.
#pragma once

#include <chrono>
#include <cstdio>

namespace vorn::bench {

// Calls `op` repeatedly for about `seconds` split into five rounds; returns the best
// operations per second of any round.
template <class F>
double BestRate(double seconds, F&& op) {
  using clock = std::chrono::steady_clock;
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    auto start = clock::now();
    auto until = start + std::chrono::duration<double>(seconds / 5);
    long n = 0;
    auto now = start;
    while (now < until) {
      op();
      ++n;
      now = clock::now();
    }
    double rate = n / std::chrono::duration<double>(now - start).count();
    if (rate > best) best = rate;
  }
  return best;
}

}  // namespace vorn::bench
