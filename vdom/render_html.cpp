// HTML serialisation of node trees.
//
// The whole tree goes into one buffer that is reserved once from a cheap size walk (lengths
// only, no byte scanning), and text is escaped run by run: the bytes between two special
// characters are appended in one go, so a render allocates nothing per node.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "vdom/vnode.hpp"

namespace vorn::vdom {
namespace {

// Exactly these six are written as a start tag only; the other void elements of HTML are not
// special here. Matched on the exact, case-sensitive tag.
bool isVoidTag(std::string_view t) {
  switch (t.size()) {
    case 2:
      return t == "br" || t == "hr";
    case 3:
      return t == "img";
    case 4:
      return t == "meta" || t == "link";
    case 5:
      return t == "input";
    default:
      return false;
  }
}

void appendEscaped(std::string& out, std::string_view s) {
  const char* p = s.data();
  const char* end = p + s.size();
  const char* run = p;
  for (; p != end; ++p) {
    const char* rep;
    switch (*p) {
      case '&':
        rep = "&amp;";
        break;
      case '\'':
        rep = "&#39;";
        break;
      case '<':
        rep = "&lt;";
        break;
      case '>':
        rep = "&gt;";
        break;
      case '"':
        rep = "&#34;";
        break;
      default:
        continue;
    }
    out.append(run, p - run);
    out.append(rep);
    run = p + 1;
  }
  out.append(run, end - run);
}

// std::map keeps its keys in ascending byte order already (std::string compares as unsigned
// bytes), so no key list has to be built and sorted.
void appendAttrs(std::string& out, const std::map<std::string, std::string>& table) {
  for (const auto& [k, v] : table) {
    out += ' ';
    out += k;
    out += "=\"";
    appendEscaped(out, v);
    out += '"';
  }
}

void writeNode(std::string& out, const VNode& n) {
  if (n.Tag.empty()) {
    appendEscaped(out, n.Text);
    return;
  }
  out += '<';
  out += n.Tag;
  appendAttrs(out, n.Attrs);
  appendAttrs(out, n.Props);
  out += '>';
  if (isVoidTag(n.Tag)) return;
  if (!n.HTML.empty()) {
    out += n.HTML;
  } else {
    for (const Node& c : n.Children) {
      if (c) writeNode(out, *c);
    }
  }
  out += "</";
  out += n.Tag;
  out += '>';
}

// Unescaped length of what writeNode writes; escaping only adds, so the buffer grows at most a
// little past this.
std::size_t sizeHint(const VNode& n) {
  if (n.Tag.empty()) return n.Text.size();
  std::size_t s = 2 * n.Tag.size() + 5;
  for (const auto& [k, v] : n.Attrs) s += k.size() + v.size() + 4;
  for (const auto& [k, v] : n.Props) s += k.size() + v.size() + 4;
  if (!n.HTML.empty()) return s + n.HTML.size();
  for (const Node& c : n.Children) {
    if (c) s += sizeHint(*c);
  }
  return s;
}

}  // namespace

void AppendHTML(std::string& out, const VNode& root) {
  const std::size_t hint = sizeHint(root);
  // Geometric growth when appending to a buffer that already holds fragments: libc++'s reserve
  // allocates exactly the amount asked for.
  const std::size_t need = out.size() + hint + hint / 16;
  if (need > out.capacity()) out.reserve(std::max(need, 2 * out.capacity()));
  writeNode(out, root);
}

std::string RenderHTML(const VNode& root) {
  std::string out;
  AppendHTML(out, root);
  return out;
}

std::string RenderHTML(const Node& root) {
  if (!root) return std::string();
  return RenderHTML(*root);
}

}  // namespace vorn::vdom
