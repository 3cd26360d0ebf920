// Support for the whole-program tests: a program run in the background the way a user starts a
// server.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/path/testing/files.hpp"

namespace vorn::testing {

// A program started in `dir` in a process group of its own (so stopping it also ends whatever
// it started, a build step say), standard input from /dev/null, standard output dropped and
// standard error into `errFile`. `env` replaces the environment when given. Killed with its
// group when stopped or destroyed.
struct BackgroundProgram {
  BackgroundProgram(const std::string& program, const std::vector<std::string>& args,
                    const std::filesystem::path& dir, std::filesystem::path errFile,
                    const std::optional<std::vector<std::string>>& env = std::nullopt);
  ~BackgroundProgram() { stop(); }
  BackgroundProgram(const BackgroundProgram&) = delete;
  BackgroundProgram& operator=(const BackgroundProgram&) = delete;

  // Whether it has ended; its wait status is then in `status`.
  bool exited();
  // Waits until it accepts connections on 127.0.0.1:port, or has ended; true for the former.
  bool ready(int port);
  // Waits until it answers an HTTP request ("GET /") on 127.0.0.1:port, or has ended; true for
  // the former. For a dev server in watch mode, which listens before its first build and
  // answers only once that is done.
  bool serving(int port);
  void stop();
  std::string stderrText() const { return vorn::path::testing::ReadFile(errFile); }

  pid_t pid = -1;
  std::filesystem::path errFile;
  int status = -1;
};

}  // namespace vorn::testing
