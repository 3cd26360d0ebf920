// Reading what a handover passed to this process: the watch state and the connections that
// went over with the listening socket.
#include "wasmdevserver/handover/handover.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/http/listen.hpp"
#include "platform/http/testing/raw_client.hpp"

namespace vorn::wasmdevserver::handover {
namespace {

// Descriptor 4 follows 3, where the LISTEN_FDS convention puts the first passed socket. The number
// has to agree with the "4" that handed() writes into the environment.
constexpr int kStateFd = 4;

// `text` as the state this process was handed, on descriptor 4 as a handover puts it.
std::optional<inheritance> handed(const std::string& text) {
  int memfd = ::memfd_create("state", MFD_CLOEXEC);
  // The write leaves the file offset at the end of the text, and dup2 shares that offset, so the
  // reader has to start from the beginning by itself. The copy on 4 does not have the
  // close-on-exec flag of the original, just as a descriptor that came through an exec would not.
  EXPECT_EQ(::write(memfd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::dup2(memfd, kStateFd);
  ::close(memfd);
  ::setenv("VORN_DEVSERVER_STATE", "4", 1);
  return inheritedState();
}

TEST(Handover, InheritedStateTakesTheConnectionsThatAreConnections) {
  // The copy gets the lowest free number from 10 up, out of the way of 3 and 4. It is -1 when
  // nothing was open on 4, and the end of the test then just closes 4.
  int saved = ::fcntl(kStateFd, F_DUPFD_CLOEXEC, 10);  // whatever the test runner has on 4
  reserveHandoverDescriptors();                        // so that none of the sockets below lands on 3 or 4
  auto listening = vorn::http::listenTCP("127.0.0.1:0");
  ASSERT_TRUE(listening.ok());
  vorn::http::testing::rawClient client(vorn::http::boundPort(*listening));
  int accepted = -1;
  // 200 tries 5 ms apart bound the wait for the client's connection at about one second.
  for (int i = 0; i < 200 && accepted < 0; ++i) {
    accepted = ::accept4(*listening, nullptr, nullptr, 0);  // not close-on-exec, as passed on exec
    if (accepted < 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_GE(accepted, 0);
  int pipeFds[2];
  ASSERT_EQ(::pipe(pipeFds), 0);
  int unixPair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, unixPair), 0);
  const std::string given = std::to_string(accepted) + "," + std::to_string(*listening) + "," +
                            std::to_string(pipeFds[0]) + "," + std::to_string(unixPair[0]) + ",4,99999";

  // The first line holds the words separated by single spaces, the second the warnings, and
  // everything after that is the error message, its own line breaks included.
  auto got = handed("-42 reload connections=" + given + "\n{\"type\":\"warnings\"}\nerror\nsecond line");
  ASSERT_TRUE(got);
  EXPECT_EQ(got->state.fingerprint, -42);
  EXPECT_TRUE(got->state.reload);
  EXPECT_EQ(got->state.warnings, "{\"type\":\"warnings\"}");
  EXPECT_EQ(got->state.errorMessage, "error\nsecond line");
  EXPECT_EQ(got->connections, std::vector<int>{accepted}) << "a listening socket, a pipe, a local socket, the state's own and a closed number are not";
  // accept4 was called without flags, so a flag found here was set while the state was read.
  EXPECT_EQ(::fcntl(accepted, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC) << "no child this process starts gets it";
  EXPECT_EQ(::getenv("VORN_DEVSERVER_STATE"), nullptr);

  struct Case {
    std::string first;
    bool read;
    bool reload;
  };
  // An empty connection list is accepted, but an unknown word, a list that is not numbers or a
  // doubled space makes the whole state unread rather than partly read.
  for (const Case& c : {Case{"7", true, false}, Case{"7 reload", true, true}, Case{"7 connections=", true, false},
                        Case{"", false, false}, Case{"7 nonsense", false, false}, Case{"7 connections=x", false, false},
                        Case{"7  reload", false, false}, Case{"7x", false, false}}) {
    // The two line breaks leave both the warnings and the error message empty.
    auto s = handed(c.first + "\n\n");
    EXPECT_EQ(s.has_value(), c.read) << c.first;
    if (!s) continue;
    EXPECT_EQ(s->state.fingerprint, 7) << c.first;
    EXPECT_EQ(s->state.reload, c.reload) << c.first;
    EXPECT_TRUE(s->connections.empty()) << c.first;
  }

  ::close(accepted);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  ::close(unixPair[0]);
  ::close(unixPair[1]);
  ::close(*listening);
  if (saved >= 0) {
    ::dup2(saved, kStateFd);
    ::close(saved);
  } else {
    ::close(kStateFd);
  }
}

}  // namespace
}  // namespace vorn::wasmdevserver::handover
