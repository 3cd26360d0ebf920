/*
 * Finds the page for a path, fills in its title and renders it to HTML for a server response. The
 * table parses each pattern once and sorts indexes instead of pages, so `Find` can stop at the
 * first match while `pages()` keeps route order.
 */
#include "route/pages.hpp"

#include <algorithm>
#include <numeric>
#include <utility>

#include "vdom/render_html.hpp"
#include "vdom/tags.hpp"

namespace vorn::route {

PageTable::PageTable(std::vector<Page> pages, std::optional<Page> notFound, Layout fallback)
    : pages_(std::move(pages)), notFound_(std::move(notFound)), fallback_(fallback) {
  for (const Page& p : pages_) {
    auto parsed = ParsePattern(p.path);
    // wasmgen wrote only patterns that parse; one that does not matches nothing.
    patterns_.push_back(parsed.ok() ? std::move(*parsed) : Pattern{p.path, {{Segment::Fixed, "\x01"}}});
  }
  tryOrder_.resize(pages_.size());
  std::iota(tryOrder_.begin(), tryOrder_.end(), size_t{0});
  // Stable, so patterns that tie in `Before` are tried in route order.
  std::stable_sort(tryOrder_.begin(), tryOrder_.end(),
                   [this](size_t a, size_t b) { return Before(patterns_[a], patterns_[b]); });
}

const Page* PageTable::Find(std::string_view rawPath, Params& params) const {
  for (size_t i : tryOrder_)
    if (Match(patterns_[i], rawPath, params)) return &pages_[i];
  // Matters for an empty table; otherwise the last failed `Match` has already cleared it.
  params.clear();
  return nullptr;
}

std::string TitleOf(const Page& page, const Params& params) {
  std::string_view t = page.title ? page.title : "";
  std::string out;
  while (!t.empty()) {
    size_t open = t.find('{');
    // Without a "{" or its "}", `close` is npos and the rest is copied as it stands.
    size_t close = open == std::string_view::npos ? open : t.find('}', open);
    if (close == std::string_view::npos) {
      out += t;
      break;
    }
    out += t.substr(0, open);
    // For "Item {id}", open is 5 and close is 8, so the name is the 2 characters from 6. An
    // unknown name adds nothing.
    out += ParamValue(params, t.substr(open + 1, close - open - 1));
    t.remove_prefix(close + 1);
  }
  return out;
}

vdom::Node DefaultNotFound(const std::string& path) {
  using namespace vdom;
  return Div(Attr("class", "py-10"),
             H2(Attr("class", "text-xl font-semibold text-neutral-800 mb-2"), Text("Page not found")),
             P(Attr("class", "text-neutral-500"), Text("No route matches " + path + ".")));
}

Rendered RenderOnServer(const PageTable& table, std::string_view rawPath, std::string_view rawQuery) {
  Params params;
  const Page* page = table.Find(rawPath, params);
  Rendered out;
  if (!page) {
    page = table.notFound();
    if (!page) return out;
    out.status = 404;
  }
  // Must come before `params` is moved into the Deps below.
  out.title = TitleOf(*page, params);
  // The not-found page is rendered even when it is not marked static.
  if (!page->isStatic && out.status != 404) return out;

  const std::string path(rawPath), query(rawQuery);
  Deps d;
  // The tree, and every copy of these Deps in its handlers, is gone before this returns.
  d.Path = [p = &path] { return *p; };
  d.RawQuery = [q = &query] { return *q; };
  d.PathParams = std::move(params);
  // Navigate stays empty: server-rendered links are plain links until the client takes over.
  PageRender render = page->make(d);
  vdom::Node content = render ? render() : vdom::Node();
  out.html = vdom::RenderHTML(page->layout(d, std::move(content)));
  out.found = true;
  return out;
}

}  // namespace vorn::route
