#include "wasmdevserver/livereload/hub.hpp"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/http/reply.hpp"
#include "platform/log/log.hpp"
#include "platform/text/ascii.hpp"
#include "wasmdevserver/livereload/accept_key.hpp"
#include "wasmdevserver/livereload/client_js.hpp"
#include "wasmdevserver/livereload/json_str.hpp"
#include "wasmdevserver/livereload/origin.hpp"
#include "wasmdevserver/livereload/page_age.hpp"

namespace vorn::wasmdevserver::livereload {

std::string errorMessageFor(std::string_view buildOutput) {
  return "{\"type\":\"error\",\"msg\":" + jsonStr(buildOutput) + "}";
}

std::string warningsMessageFor(int64_t count, std::string_view warnings) {
  return "{\"type\":\"warnings\",\"count\":" + std::to_string(count) + ",\"msg\":" + jsonStr(warnings) + "}";
}

hub::hub(std::chrono::milliseconds sendTimeout) : sendTimeout_(sendTimeout) {}

std::shared_ptr<hub> newHub() { return std::make_shared<hub>(); }

std::shared_ptr<hub> newHub(std::chrono::milliseconds sendTimeout) {
  return std::make_shared<hub>(sendTimeout);
}

void hub::add(std::shared_ptr<wsConn> client) {
  std::lock_guard<std::mutex> lock(mu_);
  clients_.insert(std::move(client));
}

void hub::remove(const std::shared_ptr<wsConn>& client) {
  std::lock_guard<std::mutex> lock(mu_);
  clients_.erase(client);
}

void hub::setError(const std::string& buildOutput) {
  std::string msg = errorMessageFor(buildOutput);
  {
    std::lock_guard<std::mutex> lock(mu_);
    lastError_ = msg;
    replayReload_ = false;
  }
  broadcast(msg);
}

void hub::clearError() {
  std::lock_guard<std::mutex> lock(mu_);
  lastError_.clear();
}

void hub::restoreErrorMessage(std::string message) {
  std::lock_guard<std::mutex> lock(mu_);
  lastError_ = std::move(message);
}

void hub::replayReloadFor(std::chrono::milliseconds window) {
  std::lock_guard<std::mutex> lock(mu_);
  replayUntil_ = std::chrono::steady_clock::now() + window;
  replayReload_ = false;
}

void hub::reloadOnJoinFor(std::chrono::milliseconds window, std::string followUp) {
  std::lock_guard<std::mutex> lock(mu_);
  replayCut_ = std::chrono::steady_clock::now();
  replayUntil_ = replayCut_ + window;
  replayReload_ = true;
  replayFollowUp_ = std::move(followUp);
}

std::string hub::errorMessage() {
  std::lock_guard<std::mutex> lock(mu_);
  return lastError_;
}

size_t hub::clientCount() {
  std::lock_guard<std::mutex> lock(mu_);
  return clients_.size();
}

void hub::broadcast(const std::string& message) {
  // Held for the whole pass so that a message is queued for every browser before the next one
  // is; queuing never waits on the network.
  auto shared = std::make_shared<const std::string>(message);
  std::lock_guard<std::mutex> lock(mu_);
  const auto now = std::chrono::steady_clock::now();
  if (now < replayUntil_) {
    if (message == reloadMessage) {
      replayReload_ = true;
      replayCut_ = now;
    }
    if (message == buildingMessage) replayReload_ = false;
    if (message == reloadMessage || message == buildingMessage) replayFollowUp_.clear();
  }
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (Error err = (*it)->sendText(shared); err.failed()) {
      (*it)->close();
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

void hub::setListenAddr(std::string addr) { listenAddr_ = std::move(addr); }

std::optional<std::string> hub::refusedHost(const vorn::http::Request& r) {
  std::string host = r.host.empty() ? r.headers.get("Host") : r.host;
  if (trustedHost(host, listenAddr_)) return std::nullopt;
  if (refused_.first(host)) vorn::log::Print(refusedHostMessage(host, listenAddr_));
  return host;
}

void hub::serveClientJS(vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
  if (auto host = refusedHost(r)) {
    serveClientJSRefused(w, refusedHostMessage(*host, listenAddr_));
    return;
  }
  livereload::serveClientJS(w, r);
}

void hub::serveWS(vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
  if (text::ToLowerASCII(r.headers.get("Upgrade")).find("websocket") == std::string::npos) {
    vorn::http::ErrorReply(w, "expected websocket upgrade", 400);
    return;
  }
  std::string host = r.host.empty() ? r.headers.get("Host") : r.host;
  // A page of another site that got its name to resolve to this machine (DNS rebinding)
  // sends that name as Host and as Origin, which then agree: the Host must be one that only
  // this machine answers to.
  if (refusedHost(r)) {
    vorn::http::ErrorReply(w, "forbidden", 403);
    return;
  }
  // A browser always names the page's origin here; any other site's page could otherwise
  // subscribe to this server's build output. Non-browser clients send no Origin and pass. A
  // page served through a TLS proxy names https and the same host.
  if (r.headers.has("Origin")) {
    std::string origin = r.headers.get("Origin");
    if (!webScheme(origin) || !sameOrigin(origin, host)) {
      vorn::http::ErrorReply(w, "forbidden", 403);
      return;
    }
  }
  std::shared_ptr<vorn::http::Conn> raw = w.hijack();
  if (!raw) {
    vorn::http::ErrorReply(w, "hijacking unsupported", 500);
    return;
  }

  std::string answer =
      "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Accept: ";
  answer += acceptKey(r.headers.get("Sec-WebSocket-Key"));
  answer += "\r\n\r\n";

  auto client = std::make_shared<wsConn>(std::move(raw), sendTimeout_);
  {
    // The handshake answer, joining and the stored error are one step under the hub's lock
    // (hub before connection, as in a broadcast), all queued in that order: a broadcast that
    // comes after the browser has its answer reaches it, and a rebuild that succeeds in
    // between cannot send "reload" first and then the stale error, leaving the overlay up
    // over a good build. A handshake that cannot go out closes the connection; the reader
    // then removes it.
    std::lock_guard<std::mutex> lock(mu_);
    clients_.insert(client);
    (void)client->sendRaw(std::move(answer));
    const auto now = std::chrono::steady_clock::now();
    // A page loaded after the reload it would be sent has that client already. The age is the
    // script's word from the moment it connected, so a wait in between makes the page seem
    // older, never younger: a page in doubt swaps.
    const std::optional<std::chrono::milliseconds> age = pageAge(r.rawQuery);
    const bool loadedBefore = !age || now - *age <= replayCut_;
    if (!lastError_.empty()) {
      (void)client->sendText(std::string_view(lastError_));
    } else if (replayReload_ && now < replayUntil_ && loadedBefore) {
      (void)client->sendText(std::string_view(reloadMessage));
      if (!replayFollowUp_.empty()) (void)client->sendText(std::string_view(replayFollowUp_));
    }
  }
  // The reader holds the hub weakly: it must not keep a dropped server's hub alive, and
  // removal from a hub that is gone is moot.
  client->startReader([owner = weak_from_this(), weak = std::weak_ptr<wsConn>(client)] {
    auto h = owner.lock();
    auto c = weak.lock();
    if (h && c) h->remove(c);
  });
}

}  // namespace vorn::wasmdevserver::livereload
