/*
 * Turns the key from a browser's WebSocket request into the value the browser checks in the
 * answer, by joining key and GUID, hashing them with SHA-1 and encoding the digest.
 */
#include "wasmdevserver/livereload/accept_key.hpp"

#include <openssl/evp.h>
#include <openssl/sha.h>

namespace vorn::wasmdevserver::livereload {

namespace {
constexpr std::string_view kWebSocketGUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
}

std::string acceptKey(std::string_view key) {
  std::string text;
  text.reserve(key.size() + kWebSocketGUID.size());
  text.append(key);
  text.append(kWebSocketGUID);

  unsigned char digest[SHA_DIGEST_LENGTH];
  SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);

  // 20 bytes encode to 28 characters; EVP_EncodeBlock also writes a terminating NUL.
  unsigned char out[4 * ((SHA_DIGEST_LENGTH + 2) / 3) + 1];
  int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
  // The returned count leaves out the NUL, so passing it keeps that byte out of the header value.
  return std::string(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
}

}  // namespace vorn::wasmdevserver::livereload
