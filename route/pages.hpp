// An application's pages as routes.gen.cpp lists them, found by path, rendered on the server
// and kept in the browser.
//
// wasmgen writes `Pages()` from the `vorn:page` directives when an application uses path
// parameters, titles or a not-found page:
//
//   static const vorn::route::PageTable pages({{"/items/{id}", "Item {id}", true, ItemPage, AppLayout}},
//                                             vorn::route::Page{"", "Not found", true, NotFoundPage, AppLayout},
//                                             AppLayout);
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "route/deps.hpp"
#include "route/pattern.hpp"
#include "vdom/vnode.hpp"

namespace vorn::route {

// A layout: the content inside the application's frame.
using Layout = vdom::Node (*)(Deps, vdom::Node);

struct Page {
  const char* path;   // its pattern, "/items/{id}"; "" for the not-found page
  const char* title;  // "" for none (the document keeps its own); "{id}" stands for a parameter
  bool isStatic;      // the server renders it to HTML
  PageRender (*make)(Deps);
  Layout layout;
};

class PageTable {
 public:
  // `pages` in route order (every pattern valid and distinct: wasmgen checked them);
  // `notFound` shows paths that match none; `fallback` is the layout of the built-in
  // not-found view used when there is no such page.
  PageTable(std::vector<Page> pages, std::optional<Page> notFound, Layout fallback);

  // The page whose pattern matches `rawPath` (fixed before parameter, catch-all last), with
  // its parameters; nullptr when none does.
  const Page* Find(std::string_view rawPath, Params& params) const;
  const std::vector<Page>& pages() const { return pages_; }
  const Page* notFound() const { return notFound_ ? &*notFound_ : nullptr; }
  Layout fallback() const { return fallback_; }

 private:
  std::vector<Page> pages_;
  std::vector<Pattern> patterns_;  // parallel to pages_
  std::vector<size_t> tryOrder_;   // indexes into pages_, in match precedence
  std::optional<Page> notFound_;
  Layout fallback_;
};

// The title `page` asks for with these parameters: its title with every "{name}" replaced by
// that parameter's value; "" when it has none.
std::string TitleOf(const Page& page, const Params& params);

// The view of a path that matches no page, when the application has no not-found page.
vdom::Node DefaultNotFound(const std::string& path);

// What the server makes of one page request.
struct Rendered {
  std::string html;    // the page in its layout, as an HTML fragment ("" when not rendered)
  bool found = false;  // the server rendered a page (static, or the not-found page)
  std::string title;   // the page's title, unescaped; "" for none
  int status = 200;    // 404 for the not-found page
};

// Renders the page of `rawPath` (percent-encoded, as received) with the request's query:
// a static page in its layout; a page that is not static is left to the browser ("" and not
// found, with its title); a path that matches nothing gets the not-found page and 404, or,
// without one, "" and 200 as every unknown path always had. Builds only the page it shows,
// and may run on many threads at once.
Rendered RenderOnServer(const PageTable& table, std::string_view rawPath, std::string_view rawQuery);

}  // namespace vorn::route
