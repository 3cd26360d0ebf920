// The development server's entry operation.
//
// Serve(cfg):
//   1. An empty Addr becomes ":8085", an empty Dir "./wwwroot".
//   2. The listening socket is taken on Addr (unless one was handed over), before anything is
//      staged or built: when that fails (the port is in use), "serving ..." (as in step 8) is
//      logged and the error comes back at once, the web root untouched.
//   3. The router and the live-reload hub are made (the hub in both modes).
//   4. Watch mode only: the runtime shim is staged into Dir (on failure one line
//      "warning: could not stage wasm_exec.js: <error>"); Build runs once, before serving
//      (browsers that connect meanwhile wait in the socket's queue),
//      announced by "first build: <FullStack's note>…" (on failure "initial build failed:
//      <error>\n<output>" and the hub keeps the error for every browser that connects);
//      "/livereload" and "/livereload.js" are registered; the watch task starts; "hot reload
//      enabled (watching [app wasm ...])" is logged.
//   5. "POST /rsc", the server-component endpoint.
//   6. Handle, when present, adds the application's routes.
//   7. "/" is the page handler (see root_handler.hpp).
//   8. "serving \"./wwwroot\" on http://localhost:8085" is logged (the URL is listenURL(Addr)),
//      and plain HTTP is served on the socket until listening fails.
// Build, shim and rebuild failures are logged and serving goes on; only the listener's
// failure comes back.
//
// The full-stack loop (watch mode with a FullStack that names a server program): when a good
// build changed that program, the server hands its listening socket over to it and execs it
// (handover/session.hpp, handover/handover.hpp). A server started that way listens on the
// socket it was given (LISTEN_FDS), skips the first build, and keeps the build error and the
// fingerprint it was handed. The first build also hands over when it rewrote the program this
// server was started from. A server started from another program than the one the build writes
// (a sanitizer build, a copy) never hands over: it says so once and keeps serving.
#pragma once

#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "wasmdevserver/config.hpp"

namespace vorn::wasmdevserver {

// Does not return while the server listens; returns the error that ended listening (the
// address is in use, or cannot be parsed).
vorn::Error Serve(Config cfg);

// `cfg` with the two defaults applied.
Config withDefaults(Config cfg);

// The address a browser can open for listen address `addr`: "http://" and the address, with
// "localhost" for a host that is empty or stands for every interface.
//   listenURL(":8085") == "http://localhost:8085"
//   listenURL("127.0.0.1:9000") == "http://127.0.0.1:9000"
//   listenURL("0.0.0.0:9000") == "http://localhost:9000"
std::string listenURL(const std::string& addr);

// The list as "[a b c]", as the start-up line shows it.
std::string bracketList(const std::vector<std::string>& items);

}  // namespace vorn::wasmdevserver
