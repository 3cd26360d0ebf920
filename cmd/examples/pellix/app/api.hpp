// The application's data API, registered on the development server's router. Server only.
#pragma once

#include "platform/http/router.hpp"

namespace app {

// Registers "GET /api/quotes" (HEAD too; other methods on the path fall through to the page
// handler), which answers status 200 with the sample quotes as a gob stream
// ("application/gob"), ignoring the request's query, headers and body.
void apiRoutes(vorn::http::Router& router);

}  // namespace app
