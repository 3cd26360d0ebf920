// "POST /rsc": the server-component endpoint on HTTP (server only).
//
// The body is limited to `maxBodyBytes`; a larger one gets 413 and is not decoded, and so
// does one whose state entries would cost more than that to decode (endpoint.hpp). Otherwise
// the answers are those of `answer` (endpoint.hpp): 200 with "application/octet-stream" and a
// gob-encoded Response; 400 "bad request" for a body that is not a gob-encoded Request; the
// not-found reply for an unknown component; 500 "internal server error" when the component
// throws. Error replies are plain text.
#pragma once

#include <cstddef>

#include "platform/http/handler.hpp"
#include "rsc/endpoint.hpp"
#include "rsc/registry.hpp"

namespace vorn::rsc {

void Handler(vorn::http::ResponseWriter& w, const vorn::http::Request& r);

}  // namespace vorn::rsc
