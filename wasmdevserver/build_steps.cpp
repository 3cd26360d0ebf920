#include "wasmdevserver/build_steps.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <utility>

#include "platform/log/log.hpp"
#include "platform/path/path.hpp"
#include "platform/process/process.hpp"
#include "wasmdevserver/shim.hpp"

namespace vorn::wasmdevserver {

namespace {

namespace fs = std::filesystem;

std::string workingDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

// `p` (relative to the working directory, or absolute) as the stylesheet step, which runs in
// the framework root, must name it.
std::string fromRoot(const std::string& root, const std::string& p) {
  if (!p.empty() && p[0] == '/') return p;
  fs::path cwd = workingDirectory();
  fs::path base = (root.size() && root[0] == '/' ? fs::path(root) : cwd / root).lexically_normal();
  fs::path rel = cwd.lexically_relative(base);
  return (rel / p).lexically_normal().generic_string();
}

struct step {
  step(const char* n, vorn::process::Command c) : name(n), command(std::move(c)) {}
  const char* name;
  vorn::process::Command command;
  vorn::process::RunResult result;
  std::chrono::milliseconds took{0};
};

void run(step& s) {
  auto began = std::chrono::steady_clock::now();
  s.result = vorn::process::CombinedOutput(s.command);
  s.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
}

void logStep(const step& s) {
  vorn::log::Printf("build step %s: %s %lld ms", s.name, s.result.error.ok() ? "done in" : "failed after",
                    static_cast<long long>(s.took.count()));
}

std::string stylesheetTemp(const std::string& output) { return output + ".tmp"; }

}  // namespace

Result<BuildTools> defaultBuildTools(const AppBuild& app) {
  auto wasmgen = wasmgenBesideExecutable();
  if (!wasmgen.ok()) return wasmgen.error();
  BuildTools t;
  t.wasmgen = *wasmgen;
  // Step 2 runs in the framework root, so a relative path would be taken from there; the
  // absolute one says plainly which file runs.
  std::string root = app.FrameworkRoot.size() && app.FrameworkRoot[0] == '/'
                         ? app.FrameworkRoot
                         : workingDirectory() + "/" + app.FrameworkRoot;
  t.tailwind = vorn::path::Clean(root + "/node_modules/.bin/tailwindcss");
  t.cmake = "cmake";
  return t;
}

BuildResult runBuild(const AppBuild& app, const BuildTools& tools) {
  step generate{"wasmgen", {tools.wasmgen, {app.AppDir}}};
  run(generate);
  logStep(generate);
  if (!generate.result.error.ok()) return {std::move(generate.result.output), std::move(generate.result.error)};

  const std::string tempOutput = stylesheetTemp(app.StylesheetOutput);
  std::vector<step> steps;
  steps.emplace_back(step{"stylesheet",
                   {tools.tailwind,
                    {"-i", fromRoot(app.FrameworkRoot, app.StylesheetEntry), "-o",
                     fromRoot(app.FrameworkRoot, tempOutput)},
                    app.FrameworkRoot}});
  steps.emplace_back(step{"client", {tools.cmake, {"--build", app.ClientBuildDir, "--target", app.ClientTarget}}});
  if (!app.ServerBuildDir.empty()) {
    steps.emplace_back(step{"server", {tools.cmake, {"--build", app.ServerBuildDir, "--target", app.ServerTarget}}});
  }
  // Each step on a thread of its own; the client build, the longest, on this one.
  std::vector<std::thread> threads;
  for (size_t i = 0; i < steps.size(); i++) {
    if (i == 1) continue;
    threads.emplace_back([&s = steps[i]] {
      run(s);
      logStep(s);
    });
  }
  run(steps[1]);
  logStep(steps[1]);
  for (std::thread& t : threads) t.join();

  // The stylesheet in the web root changes only to a complete, successful result.
  step& css = steps[0];
  if (css.result.error.ok()) {
    if (std::rename(tempOutput.c_str(), app.StylesheetOutput.c_str()) != 0) {
      css.result.error = Error::New("rename " + tempOutput + " " + app.StylesheetOutput + ": " +
                                    std::strerror(errno));
    }
  } else {
    std::remove(tempOutput.c_str());
  }

  for (step& s : steps) {
    if (!s.result.error.ok()) return {std::move(s.result.output), std::move(s.result.error)};
  }
  return {std::move(steps[1].result.output), Error()};
}

std::string describeBuild(const AppBuild& app) {
  std::string s = "wasmgen " + app.AppDir + ", then the stylesheet (" + app.StylesheetOutput +
                  "), the client (" + app.ClientTarget + " in " + app.ClientBuildDir + ")";
  if (!app.ServerBuildDir.empty()) s += " and the server (" + app.ServerTarget + " in " + app.ServerBuildDir + ")";
  return s + " side by side";
}

void configureBuild(Config& cfg, const AppBuild& app) {
  cfg.WatchDirs = app.WatchDirs;
  cfg.Build = [app]() -> BuildResult {
    auto tools = defaultBuildTools(app);
    if (!tools.ok()) return {"", tools.error()};
    return runBuild(app, *tools);
  };
  cfg.BuildNote = describeBuild(app);
  if (!app.ServerBuildDir.empty()) cfg.ServerProgram = app.ServerProgram;
}

}  // namespace vorn::wasmdevserver
