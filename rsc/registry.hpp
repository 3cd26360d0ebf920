// The server-component registry: component name -> factory (server only).
//
// A factory constructs the component (making its signals, in a fixed order) and returns its
// render function. Registration happens at start-up, from one explicit call in main, before
// the server accepts requests; afterwards the registry is only read, without a lock.
//
//   vorn::rsc::Register("ServerCounter", app::ServerCounter);
#pragma once

#include <functional>
#include <string>

#include "vdom/vnode.hpp"

namespace vorn::rsc {

// A component's render function: builds its tree from the current signal values.
using RenderFunc = std::function<vorn::vdom::Node()>;
// Constructs a component and returns its render function.
using Factory = std::function<RenderFunc()>;

// Stores `factory` under `name`; a second registration of a name replaces the first.
void Register(const std::string& name, Factory factory);

// The factory registered under `name`, or an empty function.
Factory lookup(const std::string& name);

}  // namespace vorn::rsc
