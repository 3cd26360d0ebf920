/*
 * Runs an application's build as external commands: the generator alone first, then the server,
 * stylesheet and client steps at the same time. A staged build hands back its result in two parts:
 * client() returns once the stylesheet and client are finished, while the server step may still be
 * running on its own thread, and server() waits for that one. The pending server step and the
 * compile start time are the state carried between the two calls. runBuild makes both calls in a
 * row, and configureBuild hooks them into a server's configuration as separate callbacks.
 */
#include "wasmdevserver/build_steps.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <utility>

#include "platform/log/log.hpp"
#include "platform/path/path.hpp"
#include "platform/process/process.hpp"
#include "wasmdevserver/saved_during_build.hpp"
#include "wasmdevserver/shim.hpp"

namespace vorn::wasmdevserver {

namespace {

namespace fs = std::filesystem;

// Falls back to "." when getcwd fails, which includes a path too long for the buffer.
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
  // Works on the text of the paths alone, without resolving symbolic links. With the working
  // directory /w/app and root "../fw", base is /w/fw and rel is "../app", so "css/a.css" becomes
  // "../app/css/a.css".
  fs::path base = (root.size() && root[0] == '/' ? fs::path(root) : cwd / root).lexically_normal();
  fs::path rel = cwd.lexically_relative(base);
  return (rel / p).lexically_normal().generic_string();
}

// Holds one command with its outcome. `name` is not copied, so it must outlive the step; the
// callers here pass string literals.
struct step {
  step(const char* n, vorn::process::Command c) : name(n), command(std::move(c)) {}
  const char* name;
  vorn::process::Command command;
  vorn::process::RunResult result;
  std::chrono::milliseconds took{0};
};

// Blocks until the command ends and writes into the step, so when this runs on another thread the
// result may be read only after joining it.
void run(step& s) {
  auto began = std::chrono::steady_clock::now();
  s.result = vorn::process::CombinedOutput(s.command);
  s.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
}

void logStep(const step& s) {
  vorn::log::Printf("build step %s: %s %lld ms", s.name, s.result.error.ok() ? "done in" : "failed after",
                    static_cast<long long>(s.took.count()));
}

// Keeps the temporary file in the output's own directory, so the later rename stays within one
// directory and replaces the old file in one go.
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

// The thread works on `server` through a pointer, so this object must stay at one address and
// outlive the thread. It is therefore held by unique_ptr and destroyed only after a join.
struct stagedBuild::pending {
  step server;
  std::thread thread;
  explicit pending(step s) : server(std::move(s)) {}
};

stagedBuild::stagedBuild(AppBuild app, BuildTools tools) : app_(std::move(app)), tools_(std::move(tools)) {}

// Waits for a running server step, because destroying a thread that has not been joined terminates
// the program.
stagedBuild::~stagedBuild() { (void)server(); }

BuildResult stagedBuild::client() {
  (void)server();  // a server build still running from the last time ends first
  step generate{"wasmgen", {tools_.wasmgen, {app_.AppDir}}};
  run(generate);
  logStep(generate);
  if (!generate.result.error.ok()) return {std::move(generate.result.output), std::move(generate.result.error)};
  // Taken after the generator and before any compile starts, so it marks the beginning of the
  // whole parallel part for both places that use it.
  compileStart_ = fileClockNow();

  if (!app_.ServerBuildDir.empty()) {
    server_ = std::make_unique<pending>(
        step{"server", {tools_.cmake, {"--build", app_.ServerBuildDir, "--target", app_.ServerTarget}}});
    server_->thread = std::thread([s = &server_->server] {
      run(*s);
      logStep(*s);
    });
  }
  // This name is relative to the working directory, as the rename and remove below need it; the
  // tool gets the same file through fromRoot.
  const std::string tempOutput = stylesheetTemp(app_.StylesheetOutput);
  step css{"stylesheet",
           {tools_.tailwind,
            {"-i", fromRoot(app_.FrameworkRoot, app_.StylesheetEntry), "-o", fromRoot(app_.FrameworkRoot, tempOutput)},
            app_.FrameworkRoot}};
  step wasm{"client", {tools_.cmake, {"--build", app_.ClientBuildDir, "--target", app_.ClientTarget}}};
  // The thread refers to the local `css`, so it must be joined before `css` is read and before
  // this function returns.
  std::thread cssThread([&css] {
    run(css);
    logStep(css);
  });
  // The client step uses the calling thread, so this part takes as long as the slower of the two:
  // 2 s of stylesheet beside 5 s of client takes about 5 s.
  run(wasm);
  logStep(wasm);
  cssThread.join();
  // Without a server step this part is the whole build; otherwise server() settles it.
  if (!server_) touchSavedSince(app_.WatchDirs, compileStart_);

  // The stylesheet in the web root changes only to a complete, successful result.
  if (css.result.error.ok()) {
    if (std::rename(tempOutput.c_str(), app_.StylesheetOutput.c_str()) != 0) {
      css.result.error = Error::New("rename " + tempOutput + " " + app_.StylesheetOutput + ": " +
                                    std::strerror(errno));
    }
  } else {
    std::remove(tempOutput.c_str());
  }
  // A stylesheet failure is reported ahead of a client failure; the client's output is then not
  // returned, and only its log line shows how it went.
  if (!css.result.error.ok()) return {std::move(css.result.output), std::move(css.result.error)};
  return {std::move(wasm.result.output), std::move(wasm.result.error)};
}

// Clears the pending step once its result is taken, so a second call, or one with no server step,
// returns an empty result at once.
BuildResult stagedBuild::server() {
  if (!server_) return {};
  server_->thread.join();
  touchSavedSince(app_.WatchDirs, compileStart_);
  BuildResult r{std::move(server_->server.result.output), std::move(server_->server.result.error)};
  server_.reset();
  return r;
}

// Waits for the server step even when the client part failed. The client part's result is returned
// unless it succeeded and the server failed, so with both failing the caller sees the client
// part's error.
BuildResult runBuild(const AppBuild& app, const BuildTools& tools) {
  stagedBuild b(app, tools);
  BuildResult c = b.client();
  BuildResult s = b.server();
  if (!c.error.ok() || s.error.ok()) return c;
  return s;
}

std::string describeBuild(const AppBuild& app) {
  std::string s = "wasmgen " + app.AppDir + ", then the stylesheet (" + app.StylesheetOutput +
                  "), the client (" + app.ClientTarget + " in " + app.ClientBuildDir + ")";
  if (!app.ServerBuildDir.empty()) s += " and the server (" + app.ServerTarget + " in " + app.ServerBuildDir + ")";
  return s + " side by side";
}

void configureBuild(Config& cfg, const AppBuild& app) {
  cfg.WatchDirs = app.WatchDirs;
  // One staged build for the server's life: Build starts the server step, FinishBuild awaits it.
  auto staged = std::make_shared<std::unique_ptr<stagedBuild>>();
  // Captures `app` by value, since the callback outlives this call. Both callbacks share the slot,
  // which is filled on the first build; if the tools cannot be found it stays empty and the next
  // build looks again.
  cfg.Build = [app, staged]() -> BuildResult {
    if (!*staged) {
      auto tools = defaultBuildTools(app);
      if (!tools.ok()) return {"", tools.error()};
      *staged = std::make_unique<stagedBuild>(app, *tools);
    }
    return (*staged)->client();
  };
  // Before a first build has filled the slot there is nothing to wait for, so the result is empty.
  cfg.FinishBuild = [staged]() -> BuildResult { return *staged ? (*staged)->server() : BuildResult{}; };
  cfg.BuildNote = describeBuild(app);
  if (!app.ServerBuildDir.empty()) cfg.ServerProgram = app.ServerProgram;
}

}  // namespace vorn::wasmdevserver
