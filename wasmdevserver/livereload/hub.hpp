// The live-reload hub: the browsers connected on "/livereload", the last build error, and the
// three JSON messages sent to them.
//
//   auto h = newHub();
//   router.handle("/livereload", [h](auto& w, const auto& r) { h->serveWS(w, r); });
//   h->broadcast(buildingMessage);
//   if (failed) h->setError(output); else { h->clearError(); h->broadcast(reloadMessage); }
//
// Locking: the hub's mutex guards the client set and the stored error and is held across a
// whole broadcast, which only queues the message on each connection (each connection's own
// mutex is taken inside it, never the other way round), so every browser gets the messages in
// the order they were broadcast. Each connection's writer sends its queue without any lock
// held; a browser that stops reading fills its queue or runs out of time on a frame
// (kSendTimeout) and is dropped, and holds up no one else meanwhile.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "platform/http/handler.hpp"
#include "wasmdevserver/livereload/refused_host.hpp"
#include "wasmdevserver/livereload/ws_conn.hpp"

namespace vorn::wasmdevserver::livereload {

// Sent when a source change was seen and the build starts.
inline constexpr const char* buildingMessage = "{\"type\":\"building\"}";
// Sent after a successful build: the browsers hot-swap the new client in.
inline constexpr const char* reloadMessage = "{\"type\":\"reload\"}";

// The error message for a failed build: {"type":"error","msg":<output as a JSON string>}.
std::string errorMessageFor(std::string_view buildOutput);

// The message after a good build whose compilers warned:
// {"type":"warnings","count":<count>,"msg":<the warnings as a JSON string>}.
std::string warningsMessageFor(int64_t count, std::string_view warnings);

class hub : public std::enable_shared_from_this<hub> {
 public:
  explicit hub(std::chrono::milliseconds sendTimeout = kSendTimeout);

  // Inserts a connected browser.
  void add(std::shared_ptr<wsConn> client);
  // Deletes a browser; nothing happens when it is not in the set.
  void remove(const std::shared_ptr<wsConn>& client);

  // Stores the error message for `buildOutput`, then broadcasts it (after releasing the lock).
  // Every browser that connects while it is stored receives it as its first message.
  void setError(const std::string& buildOutput);
  // Forgets the stored error; sends nothing.
  void clearError();
  // Stores an error message as errorMessage() gave it (the one a handover passed on); sends
  // nothing.
  void restoreErrorMessage(std::string message);
  // For `window` from now, a browser that joins is also sent the last reload message broadcast
  // in that window, unless a building or error message came after it. A server that took over
  // from its previous program calls this: the browsers' live-reload sockets closed with the
  // old process and reconnect a moment later, and must not miss the swap of a build that
  // ended meanwhile. Only a page loaded before that reload is sent it (its script says how long
  // ago it was loaded, see page_age.hpp; one that does not say counts as loaded before): a page
  // loaded since has that client already.
  void replayReloadFor(std::chrono::milliseconds window);
  // The same, and every browser that joins in the window is sent the reload (then `followUp`,
  // when not empty) even though this hub broadcast none: the previous program handed over
  // before it told the browsers. The pages open at the handover are those loaded before this
  // call; a page loaded after it came from this server, with the client that goes with it, and
  // is sent nothing.
  void reloadOnJoinFor(std::chrono::milliseconds window, std::string followUp);
  // The stored error message, or "" when there is none.
  std::string errorMessage();

  // Queues `message` as one text frame for every browser and returns. A browser whose queue
  // is full (or whose connection failed) is closed and dropped; the others still receive the
  // message.
  void broadcast(const std::string& message);

  // Handler of "/livereload" (any method). Answers 400 "expected websocket upgrade" when the
  // Upgrade header does not contain "websocket" (any case), 403 "forbidden" when the Host is
  // not trusted (see trustedHost; the first refusal of each host is logged, see
  // refused_host.hpp) or an Origin header is not "http://" or "https://" (a page behind a TLS
  // proxy) + the request's Host (an absent Origin is allowed), and 500
  // "hijacking unsupported" when the connection cannot be taken over. Otherwise completes the
  // RFC 6455 handshake, adds the browser, sends it the stored error if any, and leaves a reader
  // that discards whatever the browser sends until the stream ends, then closes and removes it.
  void serveWS(vorn::http::ResponseWriter& w, const vorn::http::Request& r);

  // Handler of "/livereload.js": the script (client_js.hpp). For a Host that serveWS would
  // refuse, the script is told why first (serveClientJSRefused) and the first such request of
  // each host is logged, so the page says it once instead of trying a socket that cannot open.
  void serveClientJS(vorn::http::ResponseWriter& w, const vorn::http::Request& r);

  // How many browsers are connected.
  size_t clientCount();

  // The host part of the listen address ("dev.example:8085"), whose name is trusted as a
  // Host beside IP addresses and localhost. Set before serving.
  void setListenAddr(std::string addr);

 private:
  std::mutex mu_;
  std::set<std::shared_ptr<wsConn>> clients_;
  std::string lastError_;
  std::chrono::steady_clock::time_point replayUntil_{};
  bool replayReload_ = false;
  // When the reload to replay was broadcast (or the previous program handed over): a page
  // loaded later has its client.
  std::chrono::steady_clock::time_point replayCut_{};
  std::string replayFollowUp_;  // sent after a replayed reload
  std::chrono::milliseconds sendTimeout_;
  std::string listenAddr_;  // read-only once serving
  refusedHosts refused_;

  // The Host of `r` when serveWS would refuse it (logged the first time), else nullopt.
  std::optional<std::string> refusedHost(const vorn::http::Request& r);
};

// A hub with no clients and no stored error. The hub must be owned by a shared_ptr, as here:
// each connection's reader refers back to it.
std::shared_ptr<hub> newHub();
// The same with another time limit per frame (tests use a short one).
std::shared_ptr<hub> newHub(std::chrono::milliseconds sendTimeout);

}  // namespace vorn::wasmdevserver::livereload
