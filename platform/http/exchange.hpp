// One request's way from parsed bytes to a completed response, shared by the server's
// connections and by ServeBytes so that both answer every input the same way.
#pragma once

#include <string>

#include "platform/http/handler.hpp"
#include "platform/http/request_parser.hpp"
#include "platform/http/response_writer.hpp"
#include "platform/http/router.hpp"

namespace vorn::http {

// Moves a complete parse into `req`. A rejection (status 400) when the target is not a form
// this server serves, or its path does not decode.
rejection takeRequest(requestParser& parsed, const std::string& remoteAddr, Request& req);

// True for the one expectation HTTP/1.1 defines, "100-continue" (any case).
bool expectsContinue(std::string_view expect);

// Routes `req` and completes the response on `w`. A handler that throws is logged and
// answered 500 when nothing was sent yet; otherwise the connection must end (not reusable).
void runHandler(const Router& router, responseWriter& w, const Request& req);
// The same for a route already found with router.find(req).
void runHandler(const Router& router, responseWriter& w, const Request& req,
                const Router::Route& route);

}  // namespace vorn::http
