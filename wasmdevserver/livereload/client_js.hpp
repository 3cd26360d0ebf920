// The live-reload script served at "/livereload.js".
//
// Loaded by the tag the page handler inserts before "</body>" in watch mode. It connects to
// "/livereload" on the page's own host (wss: on https pages), reconnects every 1000 ms for as
// long as the page lives, and acts on the hub's three messages:
//   building  logs "[hot reload] rebuilding…" to the console;
//   reload    hot-swaps the new client: __orvikPrepare() fetches and compiles it while the old
//             one keeps running, then, in one task, the overlay goes, __orvikDispose() stops the
//             old client and the start function starts the new one; without __orvikPrepare, or
//             when preparing or starting fails, the page reloads;
//   error     shows the build output in a full-screen overlay (id "__orvik_error").
// It publishes window.__orvikErrorOverlay = {show(text), hide()} and nothing else, and never
// sends on the socket. Texts go into the page as plain text, never as HTML.
#pragma once

#include <string_view>

#include "platform/http/handler.hpp"

namespace vorn::wasmdevserver::livereload {

// The script, byte for byte as served.
extern const std::string_view liveReloadScript;

// Answers every request, whatever its method or content, with the script as
// "text/javascript; charset=utf-8" and "Cache-Control: no-store".
void serveClientJS(vorn::http::ResponseWriter& w, const vorn::http::Request& r);

}  // namespace vorn::wasmdevserver::livereload
