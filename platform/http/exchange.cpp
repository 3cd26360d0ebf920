#include "platform/http/exchange.hpp"

#include <exception>

#include "platform/http/reply.hpp"
#include "platform/http/url.hpp"
#include "platform/log/log.hpp"
#include "platform/text/ascii.hpp"

namespace vorn::http {

rejection takeRequest(requestParser& parsed, const std::string& remoteAddr, Request& req) {
  req.method = std::move(parsed.method);
  req.target = std::move(parsed.target);
  req.headers = std::move(parsed.headers);
  req.body = std::move(parsed.body);
  req.remoteAddr = remoteAddr;

  auto target = splitTarget(req.target);
  if (target.failed()) return {400, target.error().message()};
  req.rawPath = std::move(target->rawPath);
  req.rawQuery = std::move(target->rawQuery);
  if (target->authority.empty()) {
    req.host = req.headers.view("Host");
  } else {
    req.host = std::move(target->authority);
  }
  auto decoded = unescapePath(req.rawPath);
  if (decoded.failed()) return {400, decoded.error().message()};
  req.path = std::move(*decoded);
  if (req.path.find('\0') != std::string::npos) {
    // No resource is named with a NUL, and every C file-system call would cut the path short
    // at it: "/app.css%00.html" must not reach a handler that maps paths to files.
    return {400, "invalid URL escape \"%00\""};
  }
  if (req.path == "*" && req.method != "OPTIONS") return {400, "invalid request target"};
  return {};
}

bool expectsContinue(std::string_view expect) { return text::EqualFoldASCII(expect, "100-continue"); }

void runHandler(const Router& router, responseWriter& w, const Request& req) {
  runHandler(router, w, req, req.path == "*" ? Router::Route{} : router.find(req));
}

void runHandler(const Router& router, responseWriter& w, const Request& req,
                const Router::Route& route) {
  if (req.path == "*") {
    // "OPTIONS *" asks about the server as a whole; there is nothing to say but yes.
    w.header().set("Content-Length", "0");
    w.finish();
    return;
  }
  const char* what = nullptr;
  try {
    router.serve(w, req, route);
  } catch (const std::exception& e) {
    log::Printf("http: panic serving %s: %s", req.remoteAddr.c_str(), e.what());
    what = "";
  } catch (...) {
    log::Printf("http: panic serving %s", req.remoteAddr.c_str());
    what = "";
  }
  if (what != nullptr) {
    // One failing handler must not take the connection's thread, or the process, down. Half
    // a response may be out already; then closing is the only honest end.
    if (w.hijacked()) return;
    if (w.started()) {
      w.abandon();
      return;
    }
    ErrorReply(w, "internal server error", 500);
    w.finish();
    return;
  }
  if (!w.hijacked()) w.finish();
}

}  // namespace vorn::http
