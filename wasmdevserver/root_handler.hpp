// The page handler: the catch-all "/" route of the development server.
//
// Every response carries "Cache-Control: no-store", so a browser always sees the latest
// build. A request whose cleaned path names an existing non-directory file of the web root
// gets that file (".wasm" as "application/wasm"; ranges, conditional requests and the
// "/index.html" -> "./" redirect as the file server does them). Everything else — "/", a
// directory, a missing file — gets the HTML document: Render(path) gives the fragment (called
// with the request's URL path as it came, not cleaned), Document wraps it, and in watch mode
// the first "</body>" gets the live-reload script tag in front of it. Status 200 either way;
// the page handler never lists a directory and never answers 404 of its own. With RenderPage
// instead of Render, the hook sees the path as it came (percent-encoded) and the query, and its
// answer brings the page's title (into the document's <title>) and status (404 for an
// application's not-found page). When the document loads the boot script as the framework ships
// it (bootScriptTag, which fetches "/app.wasm"), every page response also carries the header
// "Link: </app.wasm>; rel=preload; as=fetch; crossorigin", so the browser fetches the client
// while it still loads the page's scripts.
#pragma once

#include <string>

#include "platform/http/handler.hpp"
#include "wasmdevserver/config.hpp"

namespace vorn::wasmdevserver {

// The tag inserted before "</body>" in watch mode.
inline constexpr const char* liveReloadTag = "<script src=\"/livereload.js\"></script>";

// The boot script's tag as the framework's documents hold it: without a data-wasm attribute,
// the script fetches "/app.wasm".
inline constexpr const char* bootScriptTag = "<script src=\"/wasmboot.js\"></script>";

// The value of the Link header on pages whose document holds bootScriptTag.
inline constexpr const char* clientPreloadLink = "</app.wasm>; rel=preload; as=fetch; crossorigin";

// The page handler for a completed Config (Dir already defaulted). It keeps its own copy of
// `cfg`; the hooks must be safe to call from several requests at once.
vorn::http::Handler rootHandler(Config cfg);

// `page` with its title element's text replaced by `title`, escaped, and the document's own
// title kept in the element's data-vorn-title attribute; without a title element one goes
// before "</head>". Unchanged when `title` is empty or there is neither.
std::string withTitle(std::string page, const std::string& title);

// `page` with the first "</body>" replaced by `tag`, a line feed and "</body>"; unchanged when
// `tag` is empty or the page holds no "</body>".
std::string insertBeforeBody(std::string page, const std::string& tag);

}  // namespace vorn::wasmdevserver
