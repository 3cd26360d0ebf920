// Where the pellix example's pieces are, for its development build and watch loop. The server
// runs in the example's folder, three levels below the framework root; the build steps
// themselves are the framework's (wasmdevserver/appbuild/build_steps.hpp):
//   1. <dir of the server executable>/wasmgen ./app
//   2. <framework root>/node_modules/.bin/tailwindcss -i cmd/examples/pellix/css/app.css
//        -o cmd/examples/pellix/wwwroot/app.css.tmp    in the framework root ("../../.."),
//        renamed to wwwroot/app.css when it succeeds
//   3. cmake --build ../../../build/wasm --target pellix_client        (wwwroot/app.wasm)
//   4. cmake --build ../../../build/dev --target pellix                (the server itself, in
//        the dev server's own tree: see the "dev" preset)
#pragma once

#include "wasmdevserver/appbuild/build_steps.hpp"

namespace pellix {

// The example's values.
vorn::wasmdevserver::appbuild::AppBuild appBuild();

}  // namespace pellix
