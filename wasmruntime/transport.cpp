/*
 * Connects the shared packages' request slots to Fetch, turning each outcome into a body or an
 * error through successBody, and runs background tasks on zero-delay timers.
 */
#include "wasmruntime/transport.hpp"

#include <utility>

#include "httputil/background.hpp"
#include "httputil/fetch.hpp"
#include "rsc/client/remote.hpp"
#include "wasmruntime/timer.hpp"

namespace vorn::wasmruntime {
namespace {

// Each text brings its own leading space, so an unlisted status leaves no trailing one: 418 gives
// "GET /x: 418".
const char* reason(int32_t status) {
  switch (status) {
    case 400: return " Bad Request";
    case 401: return " Unauthorized";
    case 403: return " Forbidden";
    case 404: return " Not Found";
    case 405: return " Method Not Allowed";
    case 413: return " Request Entity Too Large";
    case 429: return " Too Many Requests";
    case 500: return " Internal Server Error";
    case 502: return " Bad Gateway";
    case 503: return " Service Unavailable";
    default: return "";
  }
}

}  // namespace

Result<std::string> successBody(const std::string& what, Result<FetchResponse> r) {
  VORN_TRY(r);
  if (r->Status < 200 || r->Status > 299)
    return Error::New(what + ": " + std::to_string(r->Status) + reason(r->Status));
  return std::move(r->Body);
}

void InstallTransports() {
  httputil::backgroundRunner() = [](httputil::Task t) { SetTimeout(0, std::move(t)); };
  httputil::clientTransport() = [](const std::string& url, httputil::TransportDone done) {
    // The lambda captures url as a copy, because the caller's string may be gone by the time the
    // response arrives.
    Fetch({.Method = "GET", .URL = url}, [url, done = std::move(done)](Result<FetchResponse> r) {
      auto body = successBody("GET " + url, std::move(r));
      // This slot's done takes body and error separately: a failure passes an empty body, a
      // success a default Error. The POST slot below passes the Result whole.
      if (body.ok())
        done(std::move(*body), Error());
      else
        done(std::string(), body.error());
    });
  };
  rsc::client::transport() = [](const std::string& url, std::string body, rsc::client::PostDone done) {
    Fetch({.Method = "POST", .URL = url, .ContentType = "application/octet-stream", .Body = std::move(body)},
          [url, done = std::move(done)](Result<FetchResponse> r) { done(successBody("POST " + url, std::move(r))); });
  };
}

}  // namespace vorn::wasmruntime
