// Request paths and queries come from anyone: matching them against a page table, decoding their
// parameters and rendering the page must never crash, whatever the bytes. The input is a path,
// a line feed, and a query; the same bytes are also read as a directive's pattern.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "route/pages.hpp"
#include "route/query.hpp"
#include "vdom/tags.hpp"

namespace {

using namespace vorn::route;
using namespace vorn::vdom;

Node frame(Deps d, Node content) { return Main(Attr("data-path", d.Path()), std::move(content)); }
PageRender echo(Deps d) {
  return [d] { return P(Text(d.Param("id") + d.Param("rest") + d.Query("q"))); };
}

const PageTable& table() {
  static const PageTable t({{"/", "", true, echo, frame},
                            {"/items/{id}", "Item {id}", true, echo, frame},
                            {"/items/new", "", true, echo, frame},
                            {"/docs/{rest...}", "{rest}", true, echo, frame}},
                           Page{"", "Not found", true, echo, frame}, frame);
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view in(reinterpret_cast<const char*>(data), size);
  size_t nl = in.find('\n');
  std::string_view path = in.substr(0, nl), query = nl == std::string_view::npos ? "" : in.substr(nl + 1);
  Rendered r = RenderOnServer(table(), path, query);
  if (r.status != 200 && r.status != 404) __builtin_trap();
  (void)ParseQuery(query);
  (void)SplitLink(in);
  if (auto p = ParsePattern(path); p.ok()) {
    Params params;
    (void)Match(*p, path, params);
  }
  return 0;
}
