// The UI kit's shared helpers: class joining, default choice and child attachment.
//
// Every kit component is a plain function that builds a vdom tree and styles it only through
// the class attribute. Components take the caller's children as `Nodes` and pass them to the
// element after their own modifiers, so caller children come last; the element skips absent
// ones. kids() does the same for a modifier list that is built up first.
//
// Class strings are always written whole in the sources (never assembled from fragments): the
// stylesheet build finds the classes in use by reading these files.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vdom/el.hpp"
#include "vdom/tags.hpp"

namespace vorn::webui {

// A node reference as components take and return it; nullptr renders nothing.
using vdom::Node;
// A caller's child list; nullptr entries are skipped. A braced list moves its nodes in.
using vdom::Nodes;

// The parts, each trimmed, with blank ones dropped, joined by single spaces. Inner white space
// and duplicates are kept. cxList({" flex ", "", "w-full p-5"}) == "flex w-full p-5".
std::string cxList(std::initializer_list<std::string_view> parts);

// cx("a", b, c) == cxList({"a", b, c}); any mix of string types.
template <typename... Parts>
std::string cx(const Parts&... parts) {
  return cxList({std::string_view(parts)...});
}

// `v`, or `def` when `v` is empty (only the empty string counts as missing).
std::string pick(std::string_view v, std::string_view def);

// `mods` with one child modifier appended per present child, in order.
std::vector<vdom::Mod> kids(std::vector<vdom::Mod> mods, const Nodes& children);

// Decimal text of `v` (no locale, safe for the most negative value).
std::string decimal(int64_t v);

}  // namespace vorn::webui
