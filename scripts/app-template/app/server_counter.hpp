// A server component: a counter whose state lives on the server for the length of one request
// and travels between requests in the browser.
#pragma once

#include "app/deps.hpp"

namespace app {

// Registered as "ServerCounter". In the browser build, server.gen.cpp defines it as a caller of
// "POST /rsc" instead.
PageRender ServerCounter();

}  // namespace app
