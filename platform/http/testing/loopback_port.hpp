// Ports of 127.0.0.1 for tests: one that is free now, or one held taken while a test runs.
//
//   TakenLoopbackPort taken;
//   auto r = Serve(Config{.Addr = taken.addr()});   // fails: address already in use
#pragma once

#include <string>

namespace vorn::http::testing {

// A port on 127.0.0.1 that was free a moment ago (another program may take it before the
// caller does: use it at once).
int FreeLoopbackPort();

// A port of 127.0.0.1 held by a listening socket for as long as this lives, so that a server
// asked to listen there finds it taken. When no port can be held this throws
// std::runtime_error with the reason, which fails the test that asked.
class TakenLoopbackPort {
 public:
  TakenLoopbackPort();
  ~TakenLoopbackPort();
  TakenLoopbackPort(const TakenLoopbackPort&) = delete;
  TakenLoopbackPort& operator=(const TakenLoopbackPort&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:PORT", as a listen address.
  std::string addr() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

}  // namespace vorn::http::testing
