// Answering a request with a value in the gob stream format (server only).
//
//   router.handle("GET /api/quotes", [](auto& w, const auto&) {
//     vorn::httputil::RespondGob(w, 200, sampleQuotes());
//   });
#pragma once

#include <string_view>

#include "platform/gob/gob.hpp"
#include "platform/http/handler.hpp"

namespace vorn::httputil {

namespace internal {
// Content-Type "application/gob", then the status line.
void writeGobHeader(vorn::http::ResponseWriter& w, int statusCode);
}  // namespace internal

// Sets "Content-Type: application/gob", sends `statusCode`, then the body: a fresh gob stream
// (the type descriptions, then `data` as one value), so that a fresh decoder on the other
// side reads it by field names alone. A failed write is not reported: the status is already
// out.
template <class T>
void RespondGob(vorn::http::ResponseWriter& w, int statusCode, const T& data) {
  internal::writeGobHeader(w, statusCode);
  (void)w.write(vorn::gob::Encode(data));
}

}  // namespace vorn::httputil
