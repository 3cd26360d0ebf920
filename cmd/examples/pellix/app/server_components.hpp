// Registration of the application's server components with the server-component endpoint.
#pragma once

namespace app {

// Registers every server component ("ServerCounter") with vorn::rsc. Server builds only; the
// server's main calls it once, before serving. Defined in server.gen.cpp, which the code
// generator rewrites from the `vorn:server` directives.
void registerServerComponents();

}  // namespace app
