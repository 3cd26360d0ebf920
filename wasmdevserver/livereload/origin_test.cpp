#include "wasmdevserver/livereload/origin.hpp"

#include <gtest/gtest.h>

namespace vorn::wasmdevserver::livereload {
namespace {

TEST(SameOrigin, HostAndPortMustMatchTheHostHeader) {
  struct Case {
    const char* origin;
    const char* host;
    bool want;
  } cases[] = {
      {"http://localhost:8085", "localhost:8085", true},
      {"https://LocalHost:8085", "localhost:8085", true},  // host names compare in any case
      {"http://example.test", "example.test", true},       // default port on both sides
      {"http://localhost:8086", "localhost:8085", false},
      {"http://localhost", "localhost:8085", false},
      {"http://evil.example", "localhost:8085", false},
      {"http://localhost:8085.evil.example", "localhost:8085", false},
      {"null", "localhost:8085", false},  // sandboxed frames, file:// pages
      {"", "localhost:8085", false},
      {"http://", "", false},
      {"localhost:8085", "localhost:8085", false},  // no scheme: not an origin
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameOrigin(c.origin, c.host), c.want) << c.origin << " vs " << c.host;
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
