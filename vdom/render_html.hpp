// HTML serialisation of node trees.
//
//   RenderHTML(El("a", Attr("href", "/q?a=1&b=2"), Text("Tom & Jerry")))
//   // <a href="/q?a=1&amp;b=2">Tom &amp; Jerry</a>
//
// `RenderHTML` only reads, so many threads may serialise different trees at once.
#pragma once

#include <string>

#include "vdom/node.hpp"
#include "vdom/vnode.hpp"

namespace vorn::vdom {

// The tree as an HTML fragment: no doctype, no added whitespace. Text and attribute values are
// escaped (& ' < > " become &amp; &#39; &lt; &gt; &#34;; every other byte is copied); tags and
// attribute names are written as they are. Attributes come in byte-wise key order, then the
// properties in the same order. "br", "hr", "img", "input", "meta" and "link" (exactly, case
// sensitive) are written as a start tag only. Handlers and `Runtime` are never written. A null
// root gives the empty string.
std::string RenderHTML(const Node& root);
std::string RenderHTML(const VNode& root);
// Appends the fragment to `out` (what RenderHTML does into a fresh buffer).
void AppendHTML(std::string& out, const VNode& root);

}  // namespace vorn::vdom
