// Element shortcuts: each is `El` with a fixed tag and the same argument list.
//
//   Div(Attr("class", "card"), H2(Text("Title")), P(Text("Body")))
//
// Other elements ("button", "input", "label", "svg", ...) are made with `El` directly.
#pragma once

#include <utility>

#include "vdom/el.hpp"

namespace vorn::vdom {

#define VORN_VDOM_SHORTCUT(Name, tag)         \
  template <ModArg... M>                      \
  Node Name(M&&... mods) {                    \
    return El(tag, std::forward<M>(mods)...); \
  }

VORN_VDOM_SHORTCUT(Div, "div")
VORN_VDOM_SHORTCUT(Span, "span")
VORN_VDOM_SHORTCUT(P, "p")
VORN_VDOM_SHORTCUT(Nav, "nav")
VORN_VDOM_SHORTCUT(Main, "main")
VORN_VDOM_SHORTCUT(Footer, "footer")
VORN_VDOM_SHORTCUT(H2, "h2")
VORN_VDOM_SHORTCUT(H3, "h3")
VORN_VDOM_SHORTCUT(A, "a")
VORN_VDOM_SHORTCUT(Strong, "strong")
VORN_VDOM_SHORTCUT(Ul, "ul")
VORN_VDOM_SHORTCUT(Li, "li")

#undef VORN_VDOM_SHORTCUT

}  // namespace vorn::vdom
