// The example's server-rendered pages, one render hook call per operation (what the page
// handler does per request, before the document template), and the chart page's two SVG
// pictures on their own, so the chart renderer's share of "/chart" is visible.
// With --ops N it runs exactly N operations of each kind instead of timing rounds, for
// instruction counts under callgrind or a perf profile.
// Usage: page_render_bench SECONDS [--ops N]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "cmd/examples/pellix/app/chart_page.hpp"
#include "cmd/examples/pellix/app/render.hpp"

namespace {

size_t sink = 0;  // keeps the optimiser from dropping the work

template <class F>
double rateOf(double seconds, long ops, F&& op) {
  if (ops <= 0) return vorn::bench::BestRate(seconds, op);
  for (long i = 0; i < ops; i++) op();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 2;
  long ops = 0;
  for (int i = 2; i + 1 < argc; i++) {
    if (std::strcmp(argv[i], "--ops") == 0) ops = std::atol(argv[i + 1]);
  }
  const std::vector<int64_t> values = app::fixedChartData();
  const double home = rateOf(seconds, ops, [] { sink += app::render("/").first.size(); });
  const double chart = rateOf(seconds, ops, [] { sink += app::render("/chart").first.size(); });
  const double bar = rateOf(seconds, ops, [&] { sink += app::barSVG(values).size(); });
  const double pie = rateOf(seconds, ops, [&] { sink += app::pieSVG(values).size(); });
  std::printf("{\"home_per_s\":%.0f,\"chart_per_s\":%.0f,\"bar_svg_per_s\":%.0f,\"pie_svg_per_s\":%.0f,\"sink\":%zu}\n",
              home, chart, bar, pie, sink);
  return 0;
}
