// The live-reload hub: the browsers connected on "/livereload", the last build error, and the
// three JSON messages sent to them.
//
//   auto h = newHub();
//   router.handle("/livereload", [h](auto& w, const auto& r) { h->serveWS(w, r); });
//   h->broadcast(buildingMessage);
//   if (failed) h->setError(output); else { h->clearError(); h->broadcast(reloadMessage); }
//
// Locking: the hub's mutex guards the client set and the stored error and is held across a
// whole broadcast, network writes included; each connection's own mutex is taken inside it, never
// the other way round. Every frame has a time limit (kSendTimeout), so a browser that stops
// reading holds the others up for at most that long and is then dropped.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/http/handler.hpp"
#include "wasmdevserver/ws_conn.hpp"

namespace vorn::wasmdevserver {

// Sent when a source change was seen and the build starts.
inline constexpr const char* buildingMessage = "{\"type\":\"building\"}";
// Sent after a successful build: the browsers hot-swap the new client in.
inline constexpr const char* reloadMessage = "{\"type\":\"reload\"}";

// The error message for a failed build: {"type":"error","msg":<output as a JSON string>}.
std::string errorMessageFor(std::string_view buildOutput);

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
  // The stored error message, or "" when there is none.
  std::string errorMessage();

  // Sends `message` as one text frame to every browser. A browser whose send fails or times
  // out is closed and dropped; the others still receive the message.
  void broadcast(const std::string& message);

  // Handler of "/livereload" (any method). Answers 400 "expected websocket upgrade" when the
  // Upgrade header does not contain "websocket" (any case), 403 "forbidden" when an Origin
  // header names another origin than the request's Host (an absent Origin is allowed), and 500
  // "hijacking unsupported" when the connection cannot be taken over. Otherwise completes the
  // RFC 6455 handshake, adds the browser, sends it the stored error if any, and leaves a reader
  // that discards whatever the browser sends until the stream ends, then closes and removes it.
  void serveWS(vorn::http::ResponseWriter& w, const vorn::http::Request& r);

  // How many browsers are connected.
  size_t clientCount();

 private:
  std::mutex mu_;
  std::map<std::shared_ptr<wsConn>, bool> clients_;  // a set; the value is unused
  std::string lastError_;
  std::chrono::milliseconds sendTimeout_;
};

// A hub with no clients and no stored error. The hub must be owned by a shared_ptr, as here:
// each connection's reader refers back to it.
std::shared_ptr<hub> newHub();
// The same with another time limit per frame (tests use a short one).
std::shared_ptr<hub> newHub(std::chrono::milliseconds sendTimeout);

}  // namespace vorn::wasmdevserver
