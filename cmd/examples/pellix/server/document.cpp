#include "cmd/examples/pellix/server/document.hpp"

#include <string_view>

namespace pellix {

namespace {

constexpr std::string_view head =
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
constexpr std::string_view tail =
    "</div>\n"
    "<script src=\"/wasm_exec.js\"></script>\n"
    "<script src=\"/wasmboot.js\"></script>\n"
    "</body>\n"
    "</html>";

}  // namespace

// Every page request builds one: sized once, so the page is copied into it once.
std::string document(const std::string& inner) {
  std::string out;
  out.reserve(head.size() + inner.size() + tail.size());
  out.append(head);
  out.append(inner);
  out.append(tail);
  return out;
}

}  // namespace pellix
