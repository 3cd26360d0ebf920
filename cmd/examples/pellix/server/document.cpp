#include "cmd/examples/pellix/server/document.hpp"

namespace pellix {

namespace {

const char* const head =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\" />\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
    "<title>orvik — a tiny component engine</title>\n"
    "<link rel=\"stylesheet\" href=\"/app.css\" />\n"
    "</head>\n"
    "<body class=\"bg-neutral-50 text-neutral-900 antialiased\">\n"
    "<div id=\"app\">";

// In watch mode the page handler puts the live-reload script on its own line before
// "</body>", which is why the closing tag starts a line here.
const char* const tail =
    "</div>\n"
    "<script src=\"/wasm_exec.js\"></script>\n"
    "<script src=\"/wasmboot.js\"></script>\n"
    "</body>\n"
    "</html>";

}  // namespace

std::string document(const std::string& inner) { return head + inner + tail; }

}  // namespace pellix
