/*
 * Wraps a page's finished tree in the common frame: a bar whose brand links to "/", then the
 * content, moved into the main element. The frame is the same for every path.
 */
#include "app/layouts.hpp"

#include <utility>

#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

Node AppLayout(Deps d, Node content) {
  return Div(Attr("class", "min-h-screen"),
             Nav(Attr("class", "border-b border-neutral-200 bg-white"),
                 Div(Attr("class", "mx-auto flex max-w-3xl items-center px-4 py-3"),
                     A(Attr("class", "text-lg font-semibold tracking-tight text-text-heading no-underline"),
                       Attr("href", "/"), Text("@NAME@")))),
             Main(Attr("class", "mx-auto max-w-3xl px-4 py-8"), std::move(content)));
}

}  // namespace app
