/*
 * Starts a gob response; the content type is set before writeHeader sends the status.
 */
#include "httputil/respond.hpp"

namespace vorn::httputil::internal {

void writeGobHeader(vorn::http::ResponseWriter& w, int statusCode) {
  w.header().set("Content-Type", "application/gob");
  w.writeHeader(statusCode);
}

}  // namespace vorn::httputil::internal
