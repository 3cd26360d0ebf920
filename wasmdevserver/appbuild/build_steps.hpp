// An application's development build: the code generator, then the stylesheet, the browser
// client and the server program side by side. An application describes where its pieces are
// in an AppBuild and hands it to configureBuild, which fills the build and watch fields of its
// Config; everything else (the commands, their order, how failures and progress are reported)
// is the framework's.
//
//   vorn::wasmdevserver::appbuild::AppBuild b;
//   b.FrameworkRoot = "../../..";
//   b.AppDir = "./app";
//   ...
//   vorn::wasmdevserver::appbuild::configureBuild(cfg, b);
//
// The steps, each started directly (no shell) with the server's whole environment, in the
// server's working directory unless said otherwise:
//   1. wasmgen <AppDir>
//        regenerates the route table and the server-component wiring from directive comments
//   2. <FrameworkRoot>/node_modules/.bin/tailwindcss -i <entry> -o <output>.tmp
//        in FrameworkRoot, the two paths taken from there; the finished file is renamed to
//        <output> when the client's part succeeded (see Publishing below). With the real
//        tools this is a request to a stylesheet builder kept warm for the server's life (see
//        stylesheet_builder.hpp), which writes what the CLI would; a build that gets no answer
//        from it runs the CLI as above
//   3. cmake --build <ClientBuildDir> --target <ClientTarget>
//        the WebAssembly client; with a ClientOutput, run with VORN_CLIENT_HOLD=1 added to the
//        environment, so that the tree (vorn_wasm_client) leaves the new client beside the
//        published one as <ClientOutput>.next instead of replacing it
//   4. cmake --build <ServerBuildDir> --target <ServerTarget>      (only with a ServerBuildDir)
//        the server program, which the running server hands over to when it changed
// Steps 2 to 4 start together once step 1 has succeeded, so the stylesheet and the server
// never lengthen the client's path. The build comes back in two parts: Build (Config) returns
// once the client's part (steps 1 to 3) is done, so the browsers can swap the new client in
// while the server still compiles; FullStack's serverEnded says when step 4 is over, and its
// finish waits for it. Each part reads as if its steps had run one after the other: the first
// step in this order that failed gives the output (standard output and error together, in
// write order) and the error; when all succeed, the output is the client build's. A step that cannot start
// or exits non-zero fails ("exit status 2"); nothing is retried or cleaned up beyond the
// stylesheet's temporary file.
//
// The next build does not wait for step 4: a save while the server compiles is built into the
// client at once. Server steps still run one at a time (two builds in one tree would trip over
// each other): a build's step 4 waits for the one running, and a newer build's step takes the
// place of one still waiting, since it builds the same tree from newer sources. Only the newest
// step's result is given out, once none is running or waiting; a build whose client part failed
// gives none (its server step runs, but the build failed already). When the client and the
// server share one build tree, a build waits for the server step before it starts.
//
// Publishing: the outputs the browsers load change only together and only after a whole
// client part succeeded: then <output>.tmp becomes the stylesheet and <ClientOutput>.next the
// client. After a failure in any of steps 1 to 3 both stay the last good ones (the overlay
// shows why); the stylesheet's temporary file is removed, and a client held back stays held
// until a later client part succeeds, since its tree, already up to date, will not link it
// again. With a server step the two wait for it too (publish(), called once it succeeded): a
// failure of step 4 keeps the last good client and stylesheet served beside the server program
// that goes on, and a page loaded while step 4 runs gets the client of the server that answers.
//
// Paths: in the compile steps' output, a diagnostic's path inside the application's folder (the
// server's working directory) is shown relative to it, "app/pages.cpp:42:17: error: ..."
// (see app_paths.hpp); the rest of the output is as the tools printed it.
//
// Progress: every step that ran logs one line of its own when it ends,
// "build step client: done in 1930 ms" or "build step server: failed after 410 ms".
//
// Saves during a build: once a tree's compile step is over, what it built from a watched file
// saved after the step started is made out of date (see saved_during_build.hpp), so the build
// tool compiles it again next time. What step 1 wrote is older than that start, so the sources
// wasmgen regenerates are not built twice.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"
#include "wasmdevserver/appbuild/stylesheet_builder.hpp"
#include "wasmdevserver/config.hpp"
#include "wasmdevserver/full_stack_build.hpp"

namespace vorn::wasmdevserver::appbuild {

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
  // The client file that target publishes in the web root ("wwwroot/app.wasm"), held back
  // until a whole client part succeeded (see Publishing). Empty: the tree publishes it as soon
  // as it links, even in a build that then fails.
  std::string ClientOutput;
  // The configured host build tree, the server's target in it, and the program that target
  // writes. An empty ServerBuildDir leaves the server out of the build (it never hands over).
  std::string ServerBuildDir;
  std::string ServerTarget;
  std::string ServerProgram;
  // The directories whose sources the watch task fingerprints.
  std::vector<std::string> WatchDirs;
};

// The programs, so a test can stand small scripts in for the real tools.
struct BuildTools {
  std::string wasmgen;   // a path
  std::string tailwind;  // a path (absolute: the step runs in another directory)
  std::string cmake;     // a path, or a name looked up on $PATH
  // Reads a build tree's dependency log after its step; a path, or a name on $PATH.
  std::string ninja = "ninja";
  // The warm stylesheet builder's script (a path), run by `node` in the framework root; empty:
  // every build runs `tailwind` as a command, as a stand-in for the CLI wants.
  std::string stylesheetBuilder = "";
  std::string node = "node";  // a path, or a name on $PATH
};

// The real tools: wasmgen beside the running executable, FrameworkRoot's
// node_modules/.bin/tailwindcss as an absolute path, the stylesheet builder in FrameworkRoot's
// wasmdevserver/appbuild folder as an absolute path (when it is there), and cmake, ninja and node from
// $PATH. Fails only when the executable's own path cannot be read.
Result<BuildTools> defaultBuildTools(const AppBuild& app);

// One build after another with the same layout and tools, in the two parts described above.
class stagedBuild {
 public:
  stagedBuild(AppBuild app, BuildTools tools);
  ~stagedBuild();  // waits for the server steps queued
  stagedBuild(const stagedBuild&) = delete;
  stagedBuild& operator=(const stagedBuild&) = delete;

  // Steps 1 to 3, with step 4 queued beside 2 and 3 and left running; the result of the
  // client's part. One call at a time.
  BuildResult client();
  // Waits until no server step runs or waits, and returns the newest one's result (once); no
  // error when there is none (no ServerBuildDir, step 1 failed, or it was given out already).
  BuildResult server();
  // Without waiting: the newest server step's result, once, when it has ended and none runs or
  // waits; nullopt before that, when it was given out already, and when that build's client
  // part failed.
  std::optional<BuildResult> serverEnded();
  // `wake` (empty: none) is called, on the server steps' thread, whenever serverEnded has a
  // result to give; it must not call back into this build.
  void onServerEnd(std::function<void()> wake);
  // With a server step, a good client part's stylesheet and client are held back until this is
  // called (once the server part succeeded too): it publishes the newest good client part's,
  // if not yet published. A failure to rename is logged. Without a server step client()
  // publishes them itself.
  void publish();
  // Starts the warm stylesheet builder, when there is one, without waiting for it.
  void warm();
  // Sets it ending without waiting (stylesheetBuilder::endSoon). Not while a build runs.
  void endHelpers();

 private:
  struct serverQueue;
  void serveSteps();  // the server steps' thread
  void waitForServerSteps();
  AppBuild app_;
  BuildTools tools_;
  // The names of the server's working directory, the application's folder: the compile steps'
  // diagnostics name its files relative to it (app_paths.hpp).
  std::vector<std::string> appFolder_;
  std::unique_ptr<serverQueue> server_;
  std::unique_ptr<stylesheetBuilder> stylesheet_;  // null: the CLI every time
  std::mutex published_;
  // The build whose stylesheet (its finished temporary file) is held back for publish().
  std::optional<std::pair<uint64_t, std::string>> held_;
};

// Runs the whole build once with the given tools: both parts, the first failure in step order.
BuildResult runBuild(const AppBuild& app, const BuildTools& tools);

// One line naming what a build does, for the log before the first build.
std::string describeBuild(const AppBuild& app);

// Fills cfg's WatchDirs, Build (the client's part, with the default tools) and FullStack (the
// server's part, the note for the log and the server program, empty without a ServerBuildDir)
// from `app`.
void configureBuild(Config& cfg, const AppBuild& app);

}  // namespace vorn::wasmdevserver::appbuild
