/*
 * Starts browser requests and routes each result back to its callback: Fetch stores the callback
 * under a fresh id, and onFetchDone looks it up by that id when the request ends.
 */
#include "wasmruntime/fetch.hpp"

#include <cstdlib>
#include <map>
#include <utility>

#include "wasmruntime/abi.hpp"

namespace vorn::wasmruntime {
namespace {

struct pending {
  std::string what;  // "GET /api/quotes", for error texts
  FetchDone done;
};

int32_t nextID = 1;

std::map<int32_t, pending>& inFlight() {
  static std::map<int32_t, pending> m;
  return m;
}

int32_t len(const std::string& s) { return static_cast<int32_t>(s.size()); }

}  // namespace

void Fetch(FetchRequest req, FetchDone done) {
  int32_t id = nextID++;
  inFlight()[id] = pending{req.Method + " " + req.URL, std::move(done)};
  js::fetch(id, req.Method.data(), len(req.Method), req.URL.data(), len(req.URL),
            req.ContentType.data(), len(req.ContentType), req.Body.data(), len(req.Body));
}

int32_t FetchesInFlight() { return static_cast<int32_t>(inFlight().size()); }

void onFetchDone(int32_t id, int32_t status, char* body, int32_t n) {
  std::string bytes;
  if (body) {
    // Copied first so that the buffer can be freed here, ahead of the early returns below.
    bytes.assign(body, static_cast<size_t>(n));
    std::free(body);
  }
  auto it = inFlight().find(id);
  if (it == inFlight().end()) return;
  pending p = std::move(it->second);
  // The entry goes before the callback runs, so FetchesInFlight no longer counts this request and
  // a second completion with the same id finds nothing.
  inFlight().erase(it);
  if (!p.done) return;
  if (status == 0) {
    p.done(Error::New(p.what + ": " + bytes));
    return;
  }
  p.done(FetchResponse{status, std::move(bytes)});
}

}  // namespace vorn::wasmruntime
