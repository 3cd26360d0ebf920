// RenderHTML throughput on the same 200-row table that peers/render_react.mjs builds for React.
// Usage: render_bench ROWS SECONDS
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "vdom/el.hpp"
#include "vdom/render_html.hpp"

namespace {

using namespace vorn::vdom;

// The result depends on rows alone, so repeated calls build equal trees and their rates compare.
// Zero rows leaves an empty tbody; a negative count must not be passed, as reserve would take it
// for a huge size.
Node tree(int rows) {
  std::vector<Node> body;
  body.reserve(rows);
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    // Row 28, for example, is an even row with 28 * 37 % 1000 = 36 in its number cell. The &, <
    // and > in the third cell are characters that HTML text has to escape.
    body.push_back(El("tr", Attr("class", i % 2 ? "odd row" : "even row"), Attr("data-id", n),
                      El("td", Attr("class", "px-4 py-2"), Text("Row " + n)),
                      El("td", Attr("class", "px-4 py-2 text-right"), Text(std::to_string(i * 37 % 1000))),
                      El("td", Attr("class", "px-4 py-2"), Text("Fish & chips <" + n + ">")),
                      El("td", El("a", Attr("href", "/item/" + n), Attr("class", "text-primary"), Text("open"))),
                      El("td", El("input", Attr("type", "checkbox"), Attr("name", "c" + n)))));
  }
  return El("div", Attr("class", "card"), Attr("id", "main"),
            El("h2", Attr("class", "text-xl font-semibold"), Text("Benchmark table")),
            El("table", Attr("class", "w-full text-sm"), El("tbody", body)));
}

}  // namespace

// Both timed loops get the full SECONDS, so the default of 2 measures for about 4.
int main(int argc, char** argv) {
  int rows = argc > 1 ? atoi(argv[1]) : 200;
  double seconds = argc > 2 ? atof(argv[2]) : 2;
  // Each render overwrites this, so the printed size is one render's, not a sum.
  size_t bytes = 0;
  // Like the React peer, each operation builds the tree and serialises it.
  double rate = vorn::bench::BestRate(seconds, [&] { bytes = RenderHTML(tree(rows)).size(); });
  double renderOnly = 0;
  {
    // Built outside the timed lambda, so this rate leaves out the cost of making nodes.
    Node t = tree(rows);
    renderOnly = vorn::bench::BestRate(seconds, [&] { bytes = RenderHTML(t).size(); });
  }
  printf("{\"ops_per_sec\": %.1f, \"render_only_per_sec\": %.1f, \"bytes\": %zu}\n", rate, renderOnly, bytes);
}
