// Staging the browser runtime's JavaScript shim, "wasm_exec.js", into the web root.
//
// The shim belongs to the framework (wasmruntime/wasm_exec.js); the page loads it from the web
// root. An existing file is never replaced, whatever version it is: delete it and restart to
// get a fresh copy. (The boot script compares the shim's version with the one app.wasm was
// built for and says so in the console when they differ.)
#pragma once

#include <string>

#include "platform/error/error.hpp"

namespace vorn::wasmdevserver::appbuild {

// Copies the shim into `dir` unless something named "wasm_exec.js" already exists there (even
// a dangling symbolic link: nothing is ever written through one). The framework root is asked
// from the "wasmgen" program next to the running executable ("wasmgen --root", standard output
// with surrounding white space trimmed), and root/wasmruntime/wasm_exec.js is copied, creating
// `dir` and its parents (0755) and the file (0644). Errors: the tool's own (it could not be
// run or exited non-zero), "mkdir ..."/"open ..." failures, and "file does not exist" when the
// shim cannot be read under the root.
Error ensureShim(const std::string& dir);

// The same, asking the given `wasmgen` program (a path) for the root.
Error ensureShimFrom(const std::string& dir, const std::string& wasmgen);

// The path of "wasmgen" in the directory of the running executable.
Result<std::string> wasmgenBesideExecutable();

}  // namespace vorn::wasmdevserver::appbuild
