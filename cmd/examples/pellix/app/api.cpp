/*
 * Serves the sample quotes on one GET route, calling sampleQuotes() afresh for each request.
 */
#include "cmd/examples/pellix/app/api.hpp"

#include "cmd/examples/pellix/app/quotes.hpp"
#include "httputil/respond.hpp"

namespace app {

void apiRoutes(vorn::http::Router& router) {
  router.handle("GET /api/quotes", [](vorn::http::ResponseWriter& w, const vorn::http::Request&) {
    vorn::httputil::RespondGob(w, 200, sampleQuotes());
  });
}

}  // namespace app
