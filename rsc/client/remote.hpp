// The browser side of server components: a stand-in for a component that runs on the server.
//
// `Remote(name)` returns a render function like the component's own. The first time it renders
// it posts a render request to "POST /rsc"; each answer brings the component's tree (shown as
// it came) and its new state, which the next request posts back. Events on the tree's numbered
// nodes travel to the server as event requests naming the node and the event, with the
// control's value. Requests go one at a time, in order: an event that happens while a request
// is out waits for its answer, so it is sent with the state that answer brought.
//
// The state is kept in a signal made when `Remote` is called, so a client that collects its
// signals (a hot swap) carries the component's state across too, and the server renders the
// same component again from it.
//
//   // In the browser build, in place of the server-only constructor:
//   PageRender ServerCounter() { return vorn::rsc::client::Remote("ServerCounter"); }
#pragma once

#include <functional>
#include <string>

#include "platform/error/error.hpp"
#include "vdom/vnode.hpp"

namespace vorn::rsc::client {

// The path server components answer on.
inline constexpr const char* kEndpoint = "/rsc";

// Called once, later, with the response body of a successful (2xx) answer, or an error.
using PostDone = std::function<void(Result<std::string> body)>;
// Posts body (a gob stream) to url.
using Post = std::function<void(const std::string& url, std::string body, PostDone done)>;

// The process-wide slot requests go through. The browser client installs a fetch()-based one
// before its first render; with none, a component shows that it cannot reach the server.
Post& transport();

// A render function for the server component registered under `name`. Until the first answer
// it renders a small placeholder (with the error, if the request failed).
std::function<vorn::vdom::Node()> Remote(const std::string& name);

}  // namespace vorn::rsc::client
