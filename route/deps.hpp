// What every page, layout and navigation link of an application receives.
//
// A page constructor takes a `Deps`, makes the page's state once and returns its render
// function. The same page runs on the server (Navigate absent, the request's path and query)
// and in the browser (the address bar's).
//
//   // vorn:page path=/items/{id} layout=app order=3 static title="Item {id}"
//   PageRender ItemPage(Deps d) {
//     return [d] { return Text("item " + d.Param("id") + ", tab " + d.Query("tab")); };
//   }
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "route/pattern.hpp"
#include "vdom/vnode.hpp"

namespace vorn::route {

struct Deps {
  // The current path, as the address has it (still percent-encoded): "/items/4".
  std::function<std::string()> Path;
  // Moves to another address of the application without reloading the document: a path with
  // an optional query ("/items/4?tab=history"). The browser client sets it; on the server it
  // stays empty and links are followed as ordinary links.
  std::function<void(const std::string&)> Navigate;
  // The current query, without the "?" ("tab=history"). Absent: there is none.
  std::function<std::string()> RawQuery;
  // The parameters of the path pattern this page was built for, decoded (empty for a page of
  // a fixed path). A page is built anew when they change.
  Params PathParams;

  // The decoded value of path parameter `name` ("" when the pattern has none of that name).
  std::string Param(std::string_view name) const { return ParamValue(PathParams, name); }
  // The decoded value of the query's first `name` ("" when absent).
  std::string Query(std::string_view name) const;
};

// A page's (or any stateful component's) render function.
using PageRender = std::function<vdom::Node()>;

}  // namespace vorn::route
