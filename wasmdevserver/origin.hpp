// Same-origin test for the live-reload handshake.
//
// Browsers send an Origin header on every WebSocket handshake, and a page on any other site may
// open one; refusing a foreign origin keeps other sites from watching this server's build output.
#pragma once

#include <string_view>

namespace vorn::wasmdevserver {

// True when the host and port of `origin` ("http://localhost:8085") equal `host`, the request's
// Host header ("localhost:8085"), compared case-insensitively. An origin without a scheme
// separator (for example "null", sent by sandboxed pages and file:// documents) is never the
// same origin.
bool sameOrigin(std::string_view origin, std::string_view host);

}  // namespace vorn::wasmdevserver
