#include "wasmdevserver/livereload/accept_key.hpp"

#include <gtest/gtest.h>

namespace vorn::wasmdevserver::livereload {
namespace {

TEST(AcceptKey, DigestOfKeyAndGUID) {
  struct Case {
    std::string key, want;
  } cases[] = {
      {"dGhlIHNhbXBsZSBub25jZQ==", "s3pPLMBiTxaQ9kYGzzhZRbK+xOo="},  // RFC 6455, section 1.3
      {"x3JJHMbDL1EzLkh9GBhXDw==", "HSmrc0sMlYUkAGmm5OPpG2HaGWk="},
      {"", "Kfh9QIsMVZcl6xEPYxPHzW8SZ8w="},  // a missing header is the empty key
      // Taken exactly as received: surrounding spaces are part of the key.
      {" dGhlIHNhbXBsZSBub25jZQ== ", "pJoG4fLU7agAUnbfRbg9bZBBfzw="},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(acceptKey(c.key), c.want) << "key \"" << c.key << "\"";
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::livereload
