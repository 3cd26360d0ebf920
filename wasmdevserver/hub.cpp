#include "wasmdevserver/hub.hpp"

#include <algorithm>
#include <cctype>
#include <exception>
#include <thread>
#include <utility>

#include "platform/http/reply.hpp"
#include "wasmdevserver/accept_key.hpp"
#include "wasmdevserver/json_str.hpp"
#include "wasmdevserver/origin.hpp"

namespace vorn::wasmdevserver {

std::string errorMessageFor(std::string_view buildOutput) {
  return "{\"type\":\"error\",\"msg\":" + jsonStr(buildOutput) + "}";
}

hub::hub(std::chrono::milliseconds sendTimeout) : sendTimeout_(sendTimeout) {}

std::shared_ptr<hub> newHub() { return std::make_shared<hub>(); }

std::shared_ptr<hub> newHub(std::chrono::milliseconds sendTimeout) {
  return std::make_shared<hub>(sendTimeout);
}

void hub::add(std::shared_ptr<wsConn> client) {
  std::lock_guard<std::mutex> lock(mu_);
  clients_.emplace(std::move(client), true);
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
  }
  broadcast(msg);
}

void hub::clearError() {
  std::lock_guard<std::mutex> lock(mu_);
  lastError_.clear();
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
  // Held for the whole pass so that a message reaches every browser before the next one starts;
  // each send is bounded by the frame time limit, which bounds how long this can block.
  std::lock_guard<std::mutex> lock(mu_);
  for (auto it = clients_.begin(); it != clients_.end();) {
    if (Error err = it->first->sendText(message); err.failed()) {
      it->first->close();
      it = clients_.erase(it);
    } else {
      ++it;
    }
  }
}

namespace {

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// Discards everything the browser sends (a close frame included) until the stream ends, then
// lets the connection go. The hub is held weakly: a reader must not keep a dropped server's hub
// alive, and removal from a hub that is gone is moot.
void readUntilEOF(std::weak_ptr<hub> owner, std::shared_ptr<wsConn> client) {
  char buf[4096];
  for (;;) {
    auto n = client->conn().read(buf, sizeof buf);
    if (n.failed() || *n == 0) break;
  }
  client->close();
  if (auto h = owner.lock()) h->remove(client);
}

}  // namespace

void hub::serveWS(vorn::http::ResponseWriter& w, const vorn::http::Request& r) {
  if (lower(r.headers.get("Upgrade")).find("websocket") == std::string::npos) {
    vorn::http::ErrorReply(w, "expected websocket upgrade", 400);
    return;
  }
  // A browser always names the page's origin here; any other site's page could otherwise
  // subscribe to this server's build output. Non-browser clients send no Origin and pass.
  if (r.headers.has("Origin")) {
    std::string host = r.host.empty() ? r.headers.get("Host") : r.host;
    if (!sameOrigin(r.headers.get("Origin"), host)) {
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
  if (Error err = raw->write(answer, sendTimeout_); err.failed()) {
    raw->close();
    return;
  }

  auto client = std::make_shared<wsConn>(std::move(raw), sendTimeout_);
  {
    // Joining and receiving the stored error are one step under the hub's lock (hub before
    // connection, as in a broadcast): otherwise a rebuild that succeeds in between could send
    // "reload" first and then the stale error, leaving the overlay up over a good build.
    // A failed send closes the connection, and the reader below then removes it.
    std::lock_guard<std::mutex> lock(mu_);
    clients_.emplace(client, true);
    if (!lastError_.empty()) (void)client->sendText(lastError_);
  }

  try {
    std::thread(readUntilEOF, weak_from_this(), client).detach();
  } catch (const std::exception&) {
    // No thread for the reader: nobody would ever notice the browser leave, so let it go now;
    // its script reconnects a second later.
    client->close();
    remove(client);
  }
}

}  // namespace vorn::wasmdevserver
