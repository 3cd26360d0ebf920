// RenderHTML on a real page: the kit showcase, seven times over inside the app layout (about
// 2,000 nodes: the page alone has under 300). Each
// operation builds the tree (the page's render function, as a server render would) and
// serialises it; "render_only" serialises one prebuilt tree. With --dump FILE the tree is also
// written as JSON so that peers/render_react.mjs can rebuild the identical tree for React.
// Usage: kit_render_bench SECONDS [--dump FILE]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_loop.hpp"
#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/layouts.hpp"
#include "platform/json/json.hpp"
#include "vdom/vnode.hpp"

namespace {

using vorn::vdom::VNode;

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
  size_t bytes = 0;
  double rate = vorn::bench::BestRate(seconds / 2, [&] { bytes = vorn::vdom::RenderHTML(build()).size(); });
  double renderOnly = vorn::bench::BestRate(seconds / 2, [&] { bytes = vorn::vdom::RenderHTML(tree).size(); });
  printf("{\"ops_per_sec\": %.1f, \"render_only_per_sec\": %.1f, \"bytes\": %zu, \"nodes\": %zu}\n", rate,
         renderOnly, bytes, count(*tree));
}
