// The page of every path that matches no other: the server answers it with status 404, and
// the browser client shows it for such paths too.
#include "app/deps.hpp"
#include "app/layouts.hpp"
#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

// vorn:page notfound layout=app title="Page not found"
PageRender NotFoundPage(Deps d) {
  return [d]() -> Node {
    return Div(Attr("class", "not-found py-10"),
               H2(Attr("class", "text-xl font-semibold text-text-heading mb-2"), Text("Page not found")),
               P(Attr("class", "text-text-muted mb-4"), Text("Nothing lives at " + d.Path() + ".")),
               Link(d, "/", Text("Back to the start"), "text-primary hover:underline"));
  };
}

}  // namespace app
