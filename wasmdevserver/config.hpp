// The development server's configuration: where to listen, what to serve, what to watch, and
// the application's four hooks.
//
// Every hook is optional: an empty std::function means "absent", and every call site tests
// for that before calling. The record is passed and kept by value; Serve completes the
// defaults on its own copy and hands copies of that to the page handler and the watch task.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/http/router.hpp"

namespace vorn::wasmdevserver {

// What one run of the client build gives back: the build's combined text output, and no
// error on success.
struct BuildResult {
  std::string output;
  vorn::Error error;
};

struct Config {
  // Listen address, "host:port"; an empty host means every interface. Empty: ":8085".
  std::string Addr;
  // The web root whose files are served. Empty: "./wwwroot".
  std::string Dir;
  // Watch mode: stage the runtime shim, build, poll the sources, live-reload the browsers.
  bool Watch = false;
  // The directories whose source files the watch task fingerprints.
  std::vector<std::string> WatchDirs;
  // Runs the client build. Absent: no build runs.
  std::function<BuildResult()> Build;
  // Renders the page for a request path to an HTML fragment; the flag says whether the path
  // is one the application renders (the page handler does not look at it). Absent: the
  // fragment is empty.
  std::function<std::pair<std::string, bool>(const std::string& path)> Render;
  // Wraps a fragment in the whole HTML document. Absent: the fragment is the whole body.
  std::function<std::string(const std::string& fragment)> Document;
  // Registers further routes on the server's router. It must not take "/", "/livereload",
  // "/livereload.js" or "POST /rsc". Absent: no further routes.
  std::function<void(vorn::http::Router&)> Handle;

  // The rest serves the full-stack edit loop; configureBuild (build_steps.hpp) fills it.

  // Waits for the part of the Builds so far that goes on after Build returned (the server
  // program, built beside the client) and returns the newest one's result. Absent: Build is
  // the whole build.
  std::function<BuildResult()> FinishBuild;
  // Without waiting: once that part of the newest Build has ended, its result (given once);
  // nullopt while it runs, after it was given, and when that Build itself failed. The watch
  // task asks after every poll, so the next Build never waits for the server program.
  std::function<std::optional<BuildResult>()> ServerBuildEnded;
  // The watch task hands in a function (empty: none any more) that the build calls, on any
  // thread, when ServerBuildEnded has a result: the task then asks at once instead of at
  // its next poll.
  std::function<void(std::function<void()>)> OnServerBuildEnd;
  // Said in the log before the first build, as "first build: <BuildNote>…", so a cold start
  // is never silent. Empty: nothing is said.
  std::string BuildNote;
  // The server program that Build writes (a path). After a good build that changed it, the
  // running server hands its listening socket and its watch state over to that program and
  // runs it in its own place (see handover.hpp). Empty: the server never hands over.
  std::string ServerProgram;
};

}  // namespace vorn::wasmdevserver
