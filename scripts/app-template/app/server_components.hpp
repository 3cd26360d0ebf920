// Registration of the application's server components.
#pragma once

namespace app {

// Registers every `vorn:server` component with vorn::rsc. Server builds only; main calls it
// once, before serving. Defined in server.gen.cpp, which wasmgen rewrites on every build.
void registerServerComponents();

}  // namespace app
