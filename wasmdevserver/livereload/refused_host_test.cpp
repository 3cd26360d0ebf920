/*
 * Checks the refusal text for hosts with and without a port, for a bracketed address and for
 * unprintable or overlong names, then the bounded once-per-host record that refusedHosts keeps.
 */
#include "wasmdevserver/livereload/refused_host.hpp"

#include <gtest/gtest.h>

#include <string>

namespace vorn::wasmdevserver::livereload {
namespace {

TEST(RefusedHost, SaysWhyAndTheWaysIn) {
  EXPECT_EQ(refusedHostMessage("devbox:8085", ":8085"),
            "live reload refused for host \"devbox:8085\": the live-reload socket answers only an IP address, "
            "localhost (or a name under .localhost) or the host given to -addr, so that no other site can reach it "
            "through DNS rebinding; open the page by this machine's IP address (http://<IP address>:8085) or as "
            "http://localhost:8085, or start the server with -addr devbox:8085");
  struct Case {
    std::string host, listen, has;
  } cases[] = {
      {"devbox", "127.0.0.1:9000", "-addr devbox:9000"},  // no port in the Host: the listen port
      {"devbox.lan:9000", ":9000", "http://localhost:9000,"},
      {"[fe80::1%25eth0]:8085", ":8085", "-addr [fe80::1%25eth0]:8085"},
      {"bad\"name\x01:1", ":1", "host \"bad?name?:1\""},
      {std::string(300, 'x'), ":1", "host \"" + std::string(100, 'x') + "...\""},
  };
  for (const Case& c : cases) {
    std::string said = refusedHostMessage(c.host, c.listen);
    EXPECT_NE(said.find(c.has), std::string::npos) << said;
    // Holds for the control byte in the host as well, which is shown as "?".
    EXPECT_EQ(said.find('\n'), std::string::npos);
  }
}

TEST(RefusedHost, EachHostOnceAndNoMoreThan32) {
  refusedHosts seen;
  EXPECT_TRUE(seen.first("devbox:8085"));
  EXPECT_FALSE(seen.first("devbox:8085"));
  EXPECT_FALSE(seen.first("DEVBOX:8085")) << "host names compare in any case";
  // With devbox already recorded, h1 to h31 bring the set to its limit of 32; the repeated devbox
  // calls took no place.
  for (int i = 1; i < 32; i++) EXPECT_TRUE(seen.first("h" + std::to_string(i))) << i;
  EXPECT_FALSE(seen.first("one-too-many"));
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
