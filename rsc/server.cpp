/*
 * Turns a posted body into an HTTP reply: the size check comes first, then `answer` does the work,
 * and its kind selects the status.
 */
#include "rsc/server.hpp"

#include "platform/http/reply.hpp"
#include "rsc/endpoint.hpp"

namespace vorn::rsc {

void Handler(vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
  // Every posted byte is untrusted; a large body would only cost decoding time and memory.
  if (r.body.size() > maxBodyBytes) {
    vorn::http::ErrorReply(w, "request body too large", 413);
    return;
  }
  Answer a = answer(r.body);
  switch (a.kind) {
    case Answer::Kind::BadRequest:
      vorn::http::ErrorReply(w, "bad request", 400);
      return;
    // Reached by bodies within the byte limit too: at 64 bytes charged per state entry, 1 MiB
    // allows 16,384 entries.
    case Answer::Kind::TooLarge:
      vorn::http::ErrorReply(w, "request body too large", 413);
      return;
    case Answer::Kind::NotFound:
      vorn::http::NotFound(w, r);
      return;
    case Answer::Kind::Failed:
      vorn::http::ErrorReply(w, "internal server error", 500);
      return;
    case Answer::Kind::Ok:
      break;
  }
  w.header().set("Content-Type", "application/octet-stream");
  w.writeHeader(200);
  (void)w.write(a.body);
}

}  // namespace vorn::rsc
