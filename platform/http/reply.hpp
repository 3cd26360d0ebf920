// Plain-text replies at the HTTP edge.
#pragma once

#include <string_view>

#include "platform/http/handler.hpp"

namespace vorn::http {

// Status `code` with "text/plain; charset=utf-8", "X-Content-Type-Options: nosniff", and the
// body `message` followed by a line feed. Example: ErrorReply(w, "bad request", 400).
void ErrorReply(ResponseWriter& w, std::string_view message, int code);

// 404 with the body "404 page not found\n".
void NotFound(ResponseWriter& w, const Request& r);

// Redirect to `url` (relative URLs resolve against the request path) with `code`.
void Redirect(ResponseWriter& w, const Request& r, std::string_view url, int code);

}  // namespace vorn::http
