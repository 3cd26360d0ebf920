#include "wasmdevserver/livereload/refused_host.hpp"

#include "platform/text/ascii.hpp"

namespace vorn::wasmdevserver::livereload {

namespace {

constexpr size_t kShownHost = 100;
constexpr size_t kReportedHosts = 32;

// The Host header comes from the client: shown as text that cannot break the line or the quotes.
std::string shown(std::string_view host) {
  std::string out;
  for (char c : host.substr(0, kShownHost)) {
    bool plain = c > 0x20 && c < 0x7f && c != '"' && c != '\\';
    out += plain ? c : '?';
  }
  if (host.size() > kShownHost) out += "...";
  return out;
}

// "devbox:8085" -> "devbox", "[fe80::1]:8085" -> "[fe80::1]".
std::string_view withoutPort(std::string_view host) {
  if (!host.empty() && host.front() == '[') return host.substr(0, host.find(']') + 1);
  return host.substr(0, host.find(':'));
}

// ":8085" -> ":8085", "127.0.0.1:9000" -> ":9000", "" -> "".
std::string_view portOf(std::string_view addr) {
  size_t colon = addr.rfind(':');
  if (colon == std::string_view::npos || addr.find(']', colon) != std::string_view::npos) return {};
  return addr.substr(colon);
}

}  // namespace

std::string refusedHostMessage(std::string_view host, std::string_view listenAddr) {
  // The port the browser used, which is the listen address's unless a proxy stands between.
  const std::string port(portOf(host).empty() ? portOf(listenAddr) : portOf(host));
  return "live reload refused for host \"" + shown(host) +
         "\": the live-reload socket answers only an IP address, localhost (or a name under .localhost) or the "
         "host given to -addr, so that no other site can reach it through DNS rebinding; open the page by this "
         "machine's IP address (http://<IP address>" +
         port + ") or as http://localhost" + port + ", or start the server with -addr " + shown(withoutPort(host)) +
         port;
}

bool refusedHosts::first(std::string_view host) {
  std::string key = text::ToLowerASCII(host.substr(0, kShownHost));
  std::lock_guard<std::mutex> lock(mu_);
  if (seen_.size() >= kReportedHosts || seen_.count(key)) return false;
  seen_.insert(std::move(key));
  return true;
}

}  // namespace vorn::wasmdevserver::livereload
