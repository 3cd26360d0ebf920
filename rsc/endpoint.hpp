// The server-component endpoint without HTTP around it (server only): one posted body in,
// one answer out. `Handler` (server.hpp) puts it on "POST /rsc"; tests and the fuzz target
// drive it directly.
//
// Per request: decode a Request; look the factory up; under `renderMu`, begin a signal
// collection over the posted State, construct the component, end the collection; for Kind
// "event" render, number the tree and call the handler that NodeID and Event name (a missing
// node or event is ignored); render again, number, snapshot; release the lock; encode a
// Response. Nothing survives the request except through the State the client posts back.
#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

namespace vorn::rsc {

// Posted bodies above this size are refused unread. A body within it that would cost more to
// decode than this many bytes (see posted_request.hpp) is refused too.
inline constexpr std::size_t maxBodyBytes = 1 << 20;

// Serialises every construction, render, event dispatch and snapshot across all requests.
extern std::mutex renderMu;

struct Answer {
  enum class Kind {
    Ok,          // body holds the gob-encoded Response
    BadRequest,  // the body is not a gob-encoded Request
    TooLarge,    // the body is over maxBodyBytes, or would cost more than that to decode
    NotFound,    // no component of that name
    Failed,      // the component threw while being constructed, rendered or handling the event
  };
  Kind kind = Kind::Ok;
  std::string body;
};

// Answers one posted body. Never throws; a throwing component leaves `renderMu` released and
// no collection active on the calling thread.
Answer answer(std::string_view body);

}  // namespace vorn::rsc
