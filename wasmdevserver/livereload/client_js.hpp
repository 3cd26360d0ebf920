// The live-reload script served at "/livereload.js".
//
// Loaded by the tag the page handler inserts before "</body>" in watch mode. It connects to
// "/livereload" on the page's own host (wss: on https pages), reconnects every 1000 ms for as
// long as the page lives (unless the server told it that the socket refuses this host, see
// serveClientJSRefused: then it says why once and connects never), and acts on the hub's
// messages:
//   building  logs "[hot reload] rebuilding…" to the console;
//   reload    hot-swaps the new client: __orvikPrepare() fetches and compiles it while the old
//             one keeps running, then, in one task, the overlay goes, __orvikDispose() stops the
//             old client and the start function starts the new one; without __orvikPrepare, or
//             when preparing or starting fails, the page reloads;
//   error     shows the build output in a full-screen overlay (id "__orvik_error");
//   warnings  {"type":"warnings","count":N,"msg":TEXT} after a good build whose compilers
//             warned: a small notice in the lower right corner (id "__orvik_warnings") that
//             leaves the page usable and has a button to dismiss it; a later reload or error
//             takes it away.
// Output is shown for reading, and arrives as the tools printed it: SGR colour sequences show
// as colours and every other escape sequence is dropped (no escape character is ever visible),
// compiler and linker command lines are folded to one line that unfolds on a click, and error
// and warning lines are marked (the first error most).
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

// The same script for a page whose host the live-reload socket refuses: one line before it,
// window.__vornLiveReloadRefused = <`why` as a JSON string>; so that the script, instead of
// connecting, says `why` once, in the console and in a small notice in the lower left corner
// (id "__orvik_livereload_refused", with a button to dismiss it).
void serveClientJSRefused(vorn::http::ResponseWriter& w, std::string_view why);

}  // namespace vorn::wasmdevserver::livereload
