// RenderHTML on a real page: the kit showcase, seven times over inside the app layout (about
// 2,000 nodes: the page alone has under 300). Each
// operation builds the tree (the page's render function, as a server render would) and
// serialises it; "render_only" serialises one prebuilt tree. With --dump FILE the tree is also
// written as JSON so that peers/render_react.mjs can rebuild the identical tree for React.
// It also counts heap allocations: per node built, and per serialisation, in the steady state
// (after a few warm-up builds, when every cache a render uses is filled).
// With --ops N it runs exactly N operations of each kind instead of timing rounds, for
// instruction counts under callgrind (which is steady where wall time on a shared machine is
// not).
// Usage: kit_render_bench SECONDS [--dump FILE] [--ops N]
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/layouts.hpp"
#include "platform/json/json.hpp"
#include "vdom/el.hpp"
#include "vdom/render_html.hpp"

// Every allocation of the program goes through these, so that the benchmark can count them.
namespace {
std::atomic<long> allocations{0};
}  // namespace

void* operator new(size_t n) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { free(p); }
void operator delete[](void* p) noexcept { free(p); }
void operator delete(void* p, size_t) noexcept { free(p); }
void operator delete[](void* p, size_t) noexcept { free(p); }

namespace {

using vorn::vdom::VNode;

// Heap allocations made while `op` runs once.
template <class F>
long allocationsOf(F&& op) {
  long before = allocations.load(std::memory_order_relaxed);
  op();
  return allocations.load(std::memory_order_relaxed) - before;
}

size_t count(const VNode& n) {
  size_t c = 1;
  for (const auto& k : n.Children) c += count(*k);
  return c;
}

// {"t":tag,"a":{attrs and props},"x":text,"h":html,"c":[children]}
void dump(std::string& out, const VNode& n) {
  out += "{\"t\":";
  vorn::json::AppendString(out, n.Tag);
  if (n.Tag.empty()) {
    out += ",\"x\":";
    vorn::json::AppendString(out, n.Text);
    out += "}";
    return;
  }
  out += ",\"a\":{";
  bool first = true;
  for (const auto* m : {&n.Attrs, &n.Props}) {
    for (const auto& [k, v] : *m) {
      if (!first) out += ",";
      first = false;
      vorn::json::AppendString(out, k);
      out += ":";
      vorn::json::AppendString(out, v);
    }
  }
  out += "}";
  if (!n.HTML.empty()) {
    out += ",\"h\":";
    vorn::json::AppendString(out, n.HTML);
  }
  out += ",\"c\":[";
  for (size_t i = 0; i < n.Children.size(); ++i) {
    if (i) out += ",";
    dump(out, *n.Children[i]);
  }
  out += "]}";
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? atof(argv[1]) : 2;
  app::Deps d;
  d.Path = [] { return std::string("/kit"); };
  app::PageRender page = app::KitPage(d);
  auto build = [&] {
    std::vector<vorn::vdom::Node> copies;
    copies.reserve(7);
    for (int i = 0; i < 7; ++i) copies.push_back(page());
    return app::AppLayout(d, vorn::vdom::El("div", copies));
  };

  vorn::vdom::Node tree = build();
  if (argc > 3 && strcmp(argv[2], "--dump") == 0) {
    std::string js;
    dump(js, *tree);
    FILE* f = fopen(argv[3], "w");
    if (!f) return 1;
    fwrite(js.data(), 1, js.size(), f);
    fclose(f);
  }
  const size_t nodes = count(*tree);
  size_t bytes = 0;
  auto buildAndSerialise = [&] { bytes = vorn::vdom::RenderHTML(build()).size(); };
  auto serialise = [&] { bytes = vorn::vdom::RenderHTML(tree).size(); };

  for (int i = 0; i < 3; ++i) buildAndSerialise();
  long buildAllocs = 0;
  allocationsOf([&] {
    vorn::vdom::Node t;
    buildAllocs = allocationsOf([&] { t = build(); });
  });
  const long serialiseAllocs = allocationsOf(serialise);

  long ops = 0;
  for (int i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--ops") == 0) ops = atol(argv[i + 1]);
  }
  if (ops > 0) {
    for (long i = 0; i < ops; ++i) buildAndSerialise();
    for (long i = 0; i < ops; ++i) serialise();
    printf("{\"ops\": %ld, \"bytes\": %zu, \"nodes\": %zu}\n", ops, bytes, nodes);
    return 0;
  }
  double rate = vorn::bench::BestRate(seconds / 2, buildAndSerialise);
  double renderOnly = vorn::bench::BestRate(seconds / 2, serialise);
  printf(
      "{\"ops_per_sec\": %.1f, \"render_only_per_sec\": %.1f, \"bytes\": %zu, \"nodes\": %zu, "
      "\"allocs_per_node_built\": %.2f, \"allocs_per_serialise\": %ld}\n",
      rate, renderOnly, bytes, nodes, double(buildAllocs) / double(nodes), serialiseAllocs);
}
