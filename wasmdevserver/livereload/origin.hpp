// Same-origin test for the live-reload handshake.
//
// Browsers send an Origin header on every WebSocket handshake, and a page on any other site may
// open one; refusing a foreign origin keeps other sites from watching this server's build output.
#pragma once

#include <string_view>

namespace vorn::wasmdevserver::livereload {

// True when the host and port of `origin` ("http://localhost:8085") equal `host`, the request's
// Host header ("localhost:8085"), compared case-insensitively. An origin without a scheme
// separator (for example "null", sent by sandboxed pages and file:// documents) is never the
// same origin.
bool sameOrigin(std::string_view origin, std::string_view host);

}  // namespace vorn::wasmdevserver::livereload

namespace vorn::wasmdevserver::livereload {

// True when `host` (a Host header: name or address, with an optional port) may reach the
// live-reload endpoint: an IP address literal, "localhost" or a name under ".localhost", or
// `listenHost`, the host part of the address the server listens on. A DNS rebinding attack
// makes a browser send the attacker's own name here, so a name outside these is refused.
bool trustedHost(std::string_view host, std::string_view listenHost);

// True when `origin` has the "http" scheme, the one this server speaks, or "https", the one a
// TLS proxy in front of it speaks to the browser.
bool webScheme(std::string_view origin);

}  // namespace vorn::wasmdevserver::livereload
