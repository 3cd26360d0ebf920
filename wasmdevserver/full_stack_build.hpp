// The full-stack build as the server sees it: the server program, built beside the client.
//
// Config::Build is the client's part of a build; it returns once the browsers can swap the new
// client in. When the application's build also makes the server program, it gives the server
// one FullStackBuild (Config::FullStack) for the rest: the part that goes on after Build
// returned, and the program a good build writes, which the running server hands over to when
// it changed (see handover/). configureBuild (appbuild/build_steps.hpp) makes the framework's own.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "wasmdevserver/config.hpp"

namespace vorn::wasmdevserver {

class FullStackBuild {
 public:
  virtual ~FullStackBuild() = default;

  // Said in the log before the first build, as "first build: <note>…", so a cold start is
  // never silent. Empty: nothing is said.
  virtual std::string note() const = 0;
  // The server program that Build writes (a path). Empty: the server never hands over.
  virtual std::string serverProgram() const = 0;

  // Waits for the part of the Builds so far that goes on after Build returned and returns the
  // newest one's result (no error when there is none).
  virtual BuildResult finish() = 0;
  // Without waiting: once that part of the newest Build has ended, its result (given once);
  // nullopt while it runs, after it was given, and when that Build itself failed. The watch
  // task asks after every poll, so the next Build never waits for the server program.
  virtual std::optional<BuildResult> serverEnded() = 0;
  // The watch task hands in a function (empty: none any more) that the build calls, on any
  // thread, when serverEnded has a result: the task then asks at once instead of at its next
  // poll. The function must not call back into this build.
  virtual void onServerEnd(std::function<void()> wake) = 0;
  // Publishes what the newest good Build held back for the browsers (its client and
  // stylesheet in the web root), once its server part succeeded too.
  virtual void publish() = 0;
  // Starts, without waiting for them, the helpers a Build keeps running between builds (the
  // warm stylesheet builder): a server that took over from its previous program builds
  // nothing at start, and its first build must not wait for them to load. Before the watch
  // task runs, once.
  virtual void warm() {}
  // Sets those helpers ending without waiting for them: the server is about to be replaced by
  // its rebuilt program, and they end while the requests in flight finish. A Build after
  // that (the handover failed) starts them again. Never while a Build runs.
  virtual void endHelpers() {}
};

}  // namespace vorn::wasmdevserver
