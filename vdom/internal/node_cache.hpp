// Allocation of nodes and of the parts every node is built from. A page render makes and drops
// thousands of nodes, attribute entries and child lists at a time, far more than the C
// library's per-thread cache holds; so what a thread frees is kept in bounded lists of that
// thread and handed out again by its next render. Observable node contents are exactly those
// of freshly allocated ones.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "vdom/vnode.hpp"

namespace vorn::vdom::internal {

// A new, empty node (what std::make_shared<VNode>() gives).
Node newNode();

// m[k] = v, as insert_or_assign does, with the entry taken from the thread's cache of entries.
void setEntry(std::map<std::string, std::string>& m, std::string&& k, std::string&& v);
void setEntry(std::map<std::string, std::string>& m, const std::string& k, const std::string& v);

// reserveChildren (declared with El) sizes an empty Children from the thread's cache of child
// lists.

}  // namespace vorn::vdom::internal
