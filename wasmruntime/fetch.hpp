// HTTP requests through the browser's fetch().
//
// A browser cannot block on a request: `Fetch` returns at once and calls `done` exactly once,
// later, from the event loop (never from inside the call that started it).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/error/error.hpp"

namespace vorn::wasmruntime {

struct FetchRequest {
  std::string Method = "GET";
  std::string URL;
  std::string ContentType;  // empty: no Content-Type header
  std::string Body;         // bytes; empty: no body
};

struct FetchResponse {
  int32_t Status = 0;
  std::string Body;  // bytes
};

// Any answer, whatever its status, is a response; an error means that no response came (the
// network failed, the request was refused or aborted), and its text says which request.
using FetchDone = std::function<void(Result<FetchResponse>)>;

void Fetch(FetchRequest req, FetchDone done);

// Number of requests in flight.
int32_t FetchesInFlight();

// A request ended (the export vorn_fetch_done); takes ownership of body, a vorn_alloc buffer.
void onFetchDone(int32_t id, int32_t status, char* body, int32_t n);

}  // namespace vorn::wasmruntime
