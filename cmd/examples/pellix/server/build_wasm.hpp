// The client build: the Build hook of the pellix dev server.
//
// Three commands, run one after the other from the example application's folder (three
// levels below the framework root), each started directly (no shell) and awaited:
//   1. <dir of the server executable>/wasmgen ./app
//        regenerates app/routes.gen.cpp and app/server.gen.cpp from the directive comments
//   2. <framework root>/node_modules/.bin/tailwindcss -i cmd/examples/pellix/css/app.css
//        -o cmd/examples/pellix/wwwroot/app.css       in the framework root ("../../..")
//   3. cmake --build ../../../build/wasm --target pellix_client
//        compiles the WebAssembly client into wwwroot/app.wasm
// Each sees the server's whole environment. The first command that cannot start or exits
// non-zero ends the build with its own output (stdout and stderr together, in write order)
// and error; on success the output is the last command's. Nothing is retried or cleaned up,
// so what an earlier step wrote stays in place.
#pragma once

#include <string>

#include "platform/error/error.hpp"
#include "wasmdevserver/config.hpp"

namespace pellix {

// The three programs, so a test can stand small scripts in for the real tools.
struct buildCommands {
  std::string wasmgen;   // a path
  std::string tailwind;  // a path (absolute: the command runs in another directory)
  std::string cmake;     // a path, or a name looked up on $PATH
};

// The real tools: wasmgen beside the running executable, the framework root's tailwindcss
// (from the working directory), and cmake from $PATH. Fails only when the executable's own
// path cannot be read.
vorn::Result<buildCommands> defaultBuildCommands();

// Runs the three steps with the real tools.
vorn::wasmdevserver::BuildResult buildWasm();

// Runs the three steps with the given programs.
vorn::wasmdevserver::BuildResult buildWasmWith(const buildCommands& commands);

}  // namespace pellix
