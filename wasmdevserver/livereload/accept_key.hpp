// The Sec-WebSocket-Accept value of the RFC 6455 opening handshake.
#pragma once

#include <string>
#include <string_view>

namespace vorn::wasmdevserver::livereload {

// Base64 (RFC 4648, padded) of the SHA-1 digest of `key` followed by the protocol's GUID
// "258EAFA5-E914-47DA-95CA-C5AB0DC85B11". The key is taken exactly as received, so a missing
// header is simply the empty key. Always 28 characters.
//   acceptKey("dGhlIHNhbXBsZSBub25jZQ==") == "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="
std::string acceptKey(std::string_view key);

}  // namespace vorn::wasmdevserver::livereload
