// What to say when the live-reload endpoint refuses a page's host.
//
// The endpoint answers only a Host that nothing but this machine can be (trustedHost in
// origin.hpp): a page of another site whose name was made to resolve here (DNS rebinding)
// would otherwise read the build output. A developer who opened the page by the machine's own
// name meets the same refusal, and without a word the page would try again every second for
// ever. So the refusal is said once per host, in the server's log and in the page, with the
// ways in that work: the machine's IP address, localhost, or -addr with that name.
#pragma once

#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace vorn::wasmdevserver::livereload {

// One line, for example for host "devbox:8085" and listen address ":8085":
//   live reload refused for host "devbox:8085": the live-reload socket answers only an IP
//   address, localhost (or a name under .localhost) or the host given to -addr, so that no
//   other site can reach it through DNS rebinding; open the page by this machine's IP address
//   (http://<IP address>:8085) or as http://localhost:8085, or start the server with
//   -addr devbox:8085
// The port is the Host's, else the listen address's. A host that is not plain text is shown with "?" for each
// byte that is not printable ASCII, and cut after 100 bytes.
std::string refusedHostMessage(std::string_view host, std::string_view listenAddr);

// The hosts already reported. Bounded: past 32 distinct hosts nothing more is reported, so a
// client sending made-up names cannot fill the log.
class refusedHosts {
 public:
  // True the first time `host` is given (case-insensitively), while fewer than 32 were.
  bool first(std::string_view host);

 private:
  std::mutex mu_;
  std::set<std::string> seen_;
};

}  // namespace vorn::wasmdevserver::livereload
