// An application's development build: the code generator, then the stylesheet, the browser
// client and the server program side by side. An application describes where its pieces are
// in an AppBuild and hands it to configureBuild, which fills the build and watch fields of its
// Config; everything else (the commands, their order, how failures and progress are reported)
// is the framework's.
//
//   vorn::wasmdevserver::AppBuild b;
//   b.FrameworkRoot = "../../..";
//   b.AppDir = "./app";
//   ...
//   vorn::wasmdevserver::configureBuild(cfg, b);
//
// The steps, each started directly (no shell) with the server's whole environment, in the
// server's working directory unless said otherwise:
//   1. wasmgen <AppDir>
//        regenerates the route table and the server-component wiring from directive comments
//   2. <FrameworkRoot>/node_modules/.bin/tailwindcss -i <entry> -o <output>.tmp
//        in FrameworkRoot, the two paths taken from there; the finished file is renamed to
//        <output>, so the page never gets a half-written or failed stylesheet
//   3. cmake --build <ClientBuildDir> --target <ClientTarget>
//        the WebAssembly client (its build tree writes the web root's app.wasm)
//   4. cmake --build <ServerBuildDir> --target <ServerTarget>      (only with a ServerBuildDir)
//        the server program, which the running server hands over to when it changed
// Steps 2 to 4 start together once step 1 has succeeded, so the stylesheet and the server
// never lengthen the client's path. The build comes back in two parts: Build (Config) returns
// once the client's part (steps 1 to 3) is done, so the browsers can swap the new client in
// while the server still compiles, and FinishBuild waits for step 4. Each part reads as if its
// steps had run one after the other: the first step in this order that failed gives the
// output (standard output and error together, in write order) and the error; when all
// succeed, the output is the client build's. A step that cannot start or exits non-zero fails
// ("exit status 2"); nothing is retried or cleaned up beyond the stylesheet's temporary file.
//
// Progress: every step that ran logs one line of its own when it ends,
// "build step client: done in 1930 ms" or "build step server: failed after 410 ms".
//
// Saves during a build: once steps 2 to 4 are over, every watched file saved after they
// started gets a fresh modification time (see saved_during_build.hpp), so the build tool
// compiles it again next time. What step 1 wrote is older than that start, so the sources
// wasmgen regenerates are not built twice.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/error/error.hpp"
#include "wasmdevserver/config.hpp"

namespace vorn::wasmdevserver {

// Where an application's pieces are. Every path is relative to the server's working directory
// (the application's folder), or absolute.
struct AppBuild {
  // The framework's root: its node_modules holds the stylesheet tool.
  std::string FrameworkRoot;
  // The application's source package, wasmgen's argument ("./app").
  std::string AppDir;
  // The stylesheet entry and the built stylesheet in the web root ("css/app.css",
  // "wwwroot/app.css").
  std::string StylesheetEntry;
  std::string StylesheetOutput;
  // The configured wasm32 build tree and the client's target in it.
  std::string ClientBuildDir;
  std::string ClientTarget;
  // The configured host build tree, the server's target in it, and the program that target
  // writes. An empty ServerBuildDir leaves the server out of the build (it never hands over).
  std::string ServerBuildDir;
  std::string ServerTarget;
  std::string ServerProgram;
  // The directories whose sources the watch task fingerprints.
  std::vector<std::string> WatchDirs;
};

// The three programs, so a test can stand small scripts in for the real tools.
struct BuildTools {
  std::string wasmgen;   // a path
  std::string tailwind;  // a path (absolute: the step runs in another directory)
  std::string cmake;     // a path, or a name looked up on $PATH
};

// The real tools: wasmgen beside the running executable, FrameworkRoot's
// node_modules/.bin/tailwindcss as an absolute path, and cmake from $PATH. Fails only when
// the executable's own path cannot be read.
Result<BuildTools> defaultBuildTools(const AppBuild& app);

// One build after another with the same layout and tools, in the two parts described above.
class stagedBuild {
 public:
  stagedBuild(AppBuild app, BuildTools tools);
  ~stagedBuild();  // waits for a server step still running
  stagedBuild(const stagedBuild&) = delete;
  stagedBuild& operator=(const stagedBuild&) = delete;

  // Steps 1 to 3, with step 4 started beside 2 and 3 and left running; the result of the
  // client's part. (A server step still running from the build before ends first.)
  BuildResult client();
  // Waits for the step 4 that client() started and returns its result; no error when none
  // was started (no ServerBuildDir, or step 1 failed).
  BuildResult server();

 private:
  struct pending;
  AppBuild app_;
  BuildTools tools_;
  std::unique_ptr<pending> server_;
  // When steps 2 to 4 started (after step 1): what was saved since then may be missing from
  // their outputs.
  timespec compileStart_{};
};

// Runs the whole build once with the given tools: both parts, the first failure in step order.
BuildResult runBuild(const AppBuild& app, const BuildTools& tools);

// One line naming what a build does, for the log before the first build.
std::string describeBuild(const AppBuild& app);

// Fills cfg's WatchDirs, Build and FinishBuild (the two parts, with the default tools),
// BuildNote and ServerProgram from `app`.
void configureBuild(Config& cfg, const AppBuild& app);

}  // namespace vorn::wasmdevserver
