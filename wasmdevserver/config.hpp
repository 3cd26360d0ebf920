// The development server's configuration: where to listen, what to serve, what to watch,
// the application's hooks and the server half of the full-stack build.
//
// Every hook is optional: an empty std::function means "absent", and every call site tests
// for that before calling. The record is passed and kept by value; Serve completes the
// defaults on its own copy and hands copies of that to the page handler and the watch task.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "platform/http/router.hpp"

namespace vorn::wasmdevserver {

class FullStackBuild;

// What one run of the client build gives back: the build's combined text output, and no
// error on success.
struct BuildResult {
  std::string output;
  vorn::Error error;
};

// What the page hook is asked: the request's URL path as it came (still percent-encoded) and
// its query (after "?", without it).
struct PageRequest {
  std::string RawPath;
  std::string RawQuery;
};

// What the page hook answers: the page as an HTML fragment, its title (plain text, escaped by
// the page handler; empty: the document keeps its own) and the response's status.
struct RenderedPage {
  std::string Fragment;
  std::string Title;
  int Status = 200;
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
  // Renders the page for a request with its title and status (an application with path
  // parameters, titles or a not-found page: vorn::route::RenderOnServer). When present it
  // takes the place of Render.
  std::function<RenderedPage(const PageRequest& request)> RenderPage;
  // Wraps a fragment in the whole HTML document. Absent: the fragment is the whole body.
  std::function<std::string(const std::string& fragment)> Document;
  // Registers further routes on the server's router. It must not take "/", "/livereload",
  // "/livereload.js" or "POST /rsc". Absent: no further routes.
  std::function<void(vorn::http::Router&)> Handle;

  // The server half of the build, when the application's build makes the server program too
  // (see full_stack_build.hpp); configureBuild (appbuild/build_steps.hpp) fills it. Absent: Build
  // is the whole build and the server never hands over.
  std::shared_ptr<FullStackBuild> FullStack;
};

}  // namespace vorn::wasmdevserver
