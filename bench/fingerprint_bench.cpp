// Watch-poll rate: fingerprints of the given folders per second (run from the example
// application's folder with its seven watched folders). Usage: fingerprint_bench SECONDS DIR...
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "wasmdevserver/watch/fingerprint.hpp"

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2;
  std::vector<std::string> dirs(argv + (argc > 1 ? 2 : 1), argv + argc);
  int64_t sum = 0;
  double rate = vorn::bench::BestRate(seconds, [&] { sum = vorn::wasmdevserver::watch::fingerprint(dirs); });
  printf("{\"ops_per_sec\": %.1f, \"fingerprint\": %lld}\n", rate, static_cast<long long>(sum));
}
