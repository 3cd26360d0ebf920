// Staging the browser runtime's JavaScript shim, "wasm_exec.js", into the web root.
//
// The shim belongs to the framework (wasmruntime/wasm_exec.js); the page loads it from the web
// root. An existing file is never replaced, whatever version it is: delete it and restart to
// get a fresh copy. The shim's version is its own text (see wasm_exec.js), so a staged copy
// that differs from the framework's in any byte makes the boot script refuse app.wasm with a
// console message; staleShimNotice gives the server's one log line for that case.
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

// When `dir` holds a wasm_exec.js that differs from the framework's (the root asked as for
// ensureShim), the one log line that says it is older and what to do:
//   "wwwroot/wasm_exec.js is older than the framework's runtime shim (ROOT/wasmruntime/
//    wasm_exec.js), and pages refuse to start their client with it: delete it and restart to
//    stage the current one"
// Empty when it is the framework's byte for byte, when there is none, and when either cannot
// be read (then there is nothing to compare).
std::string staleShimNotice(const std::string& dir);
std::string staleShimNoticeFrom(const std::string& dir, const std::string& wasmgen);

// The path of "wasmgen" in the directory of the running executable.
Result<std::string> wasmgenBesideExecutable();

}  // namespace vorn::wasmdevserver::appbuild
