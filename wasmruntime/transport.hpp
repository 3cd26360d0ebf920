// The network paths of the browser-shared packages, built on Fetch (fetch.hpp).
//
// `InstallTransports` fills the slots that only a browser client fills: httputil's client
// transport (GET; a non-success status is an error), the runner of httputil's background tasks
// (a zero-delay timer, so a fetch callback never runs inside the code that started the fetch),
// and the server-component caller's POST to "/rsc". Call it first thing in clientMain, before
// any page is constructed.
#pragma once

#include <string>

#include "platform/error/error.hpp"
#include "wasmruntime/fetch.hpp"

namespace vorn::wasmruntime {

void InstallTransports();

// The body of a successful (2xx) response; any other status or no response is an error that
// names the request: "GET /api/quotes: 404 Not Found".
Result<std::string> successBody(const std::string& what, Result<FetchResponse> r);

}  // namespace vorn::wasmruntime
