#include "wasmdevserver/appbuild/build_steps.hpp"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/error/errno_text.hpp"
#include "platform/log/log.hpp"
#include "platform/path/path.hpp"
#include "platform/process/process.hpp"
#include "wasmdevserver/appbuild/app_paths.hpp"
#include "wasmdevserver/appbuild/saved_during_build.hpp"
#include "wasmdevserver/appbuild/shim.hpp"
#include "wasmdevserver/full_stack_build.hpp"

namespace vorn::wasmdevserver::appbuild {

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

// Runs `s` by `work` (which gives its result), timing it.
template <class F>
void timed(step& s, F&& work) {
  auto began = std::chrono::steady_clock::now();
  s.result = work();
  s.took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began);
}

void run(step& s) {
  timed(s, [&] { return vorn::process::CombinedOutput(s.command); });
}

// The stylesheet step: a request to the warm builder when there is one, the CLI when there is
// none or it gave no answer. The step's time covers both, as the wait did.
void runStylesheet(step& s, stylesheetBuilder* builder, const std::string& input, const std::string& output) {
  timed(s, [&] {
    std::optional<vorn::process::RunResult> warm;
    if (builder) warm = builder->build(input, output);
    return warm ? std::move(*warm) : vorn::process::CombinedOutput(s.command);
  });
}

void logStep(const step& s) {
  vorn::log::Printf("build step %s: %s %lld ms", s.name, s.result.error.ok() ? "done in" : "failed after",
                    static_cast<long long>(s.took.count()));
}

std::string stylesheetTemp(const std::string& output) { return output + ".tmp"; }

// Puts the finished `from` in the place of `to` in one step (a page load meanwhile gets one or
// the other, whole); a failure to do so fails step `s`.
void publishFile(step& s, const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    s.result.error = Error::New("rename " + from + " " + to + ": " + vorn::ErrnoText(errno));
  }
}

}  // namespace

Result<BuildTools> defaultBuildTools(const AppBuild& app) {
  BuildTools t;
  VORN_ASSIGN_OR_RETURN(t.wasmgen, wasmgenBesideExecutable());
  // Step 2 runs in the framework root, so a relative path would be taken from there; the
  // absolute one says plainly which file runs.
  std::string root = app.FrameworkRoot.size() && app.FrameworkRoot[0] == '/'
                         ? app.FrameworkRoot
                         : workingDirectory() + "/" + app.FrameworkRoot;
  t.tailwind = vorn::path::Clean(root + "/node_modules/.bin/tailwindcss");
  t.cmake = "cmake";
  t.ninja = "ninja";
  // The warm builder loads the CLI's own packages, so it stands in only for the CLI itself;
  // any other program there (a wrapper, a test's stand-in) runs as a command.
  std::error_code ec;
  fs::path cli = fs::canonical(t.tailwind, ec);
  fs::path builder = fs::path(root) / "wasmdevserver/appbuild/stylesheet_builder.mjs";
  if (!ec && cli.filename() == "index.mjs" && cli.parent_path().parent_path().filename() == "cli" &&
      cli.parent_path().parent_path().parent_path().filename() == "@tailwindcss" && fs::is_regular_file(builder, ec)) {
    t.stylesheetBuilder = vorn::path::Clean(builder.string());
  }
  t.node = "node";
  return t;
}

// The server steps, one at a time on a thread of their own. A build queues its step and goes
// on; a step queued while another runs waits for it, and a newer one queued meanwhile takes its
// place (it builds the same tree from newer sources), so at most one waits.
struct stagedBuild::serverQueue {
  struct job {
    uint64_t build;  // which build queued it (counted from 1)
  };
  std::mutex mu;
  std::condition_variable changed;
  std::optional<job> waiting;
  bool running = false;
  bool stopping = false;
  uint64_t newest = 0;                                    // the build of the newest step queued
  uint64_t discarded = 0;                                 // a build whose client part failed: its server step counts for nothing
  std::optional<std::pair<uint64_t, BuildResult>> ended;  // the newest step that ended, not yet taken
  std::function<void()> onEnd;
  std::thread worker;

  bool idle() const { return !waiting && !running; }
};

stagedBuild::stagedBuild(AppBuild app, BuildTools tools)
    : app_(std::move(app)),
      tools_(std::move(tools)),
      appFolder_(workingDirectoryNames()),
      server_(std::make_unique<serverQueue>()) {
  if (!tools_.stylesheetBuilder.empty()) {
    stylesheet_ = std::make_unique<stylesheetBuilder>(
        vorn::process::Command{tools_.node, {tools_.stylesheetBuilder}, app_.FrameworkRoot});
  }
}

stagedBuild::~stagedBuild() {
  {
    std::lock_guard<std::mutex> lock(server_->mu);
    server_->stopping = true;
  }
  server_->changed.notify_all();
  if (server_->worker.joinable()) server_->worker.join();
}

void stagedBuild::serveSteps() {
  serverQueue& q = *server_;
  // The server step runs at the build's own priority: with a server program the browsers are
  // told only once it has ended, so it is as much on their path as the client's steps are.
  for (;;) {
    serverQueue::job j;
    {
      std::unique_lock<std::mutex> lock(q.mu);
      // What is queued still runs when stopping: the owner waits for the steps it asked for.
      q.changed.wait(lock, [&] { return q.waiting || q.stopping; });
      if (!q.waiting) return;
      j = *q.waiting;
      q.waiting.reset();
      q.running = true;
    }
    step s{"server", {tools_.cmake, {"--build", app_.ServerBuildDir, "--target", app_.ServerTarget}}};
    // A step that waited behind another read what was saved meanwhile: only saves after its
    // own start can be missing from what it built.
    const timespec started = fileClockNow();
    run(s);
    s.result.output = relativeToApp(s.result.output, appFolder_);
    // Before the next step reads this tree: what was saved while this one compiled is built
    // again. Settled before the step's line is logged, so a save after that line is never
    // taken for one made during the step.
    settleSavedSince(tools_.ninja, app_.ServerBuildDir, app_.WatchDirs, started);
    logStep(s);
    const bool failed = s.result.error.failed();
    {
      std::lock_guard<std::mutex> lock(q.mu);
      q.running = false;
      q.ended.emplace(j.build, BuildResult{std::move(s.result.output), std::move(s.result.error)});
    }
    if (failed) {
      // That build failed: its stylesheet is never published (the next build makes its own).
      // One held for a newer build waits for that build's own server step.
      std::lock_guard<std::mutex> held(published_);
      if (held_ && held_->first == j.build) {
        std::remove(held_->second.c_str());
        held_.reset();
      }
    }
    std::lock_guard<std::mutex> lock(q.mu);
    q.changed.notify_all();
    if (q.idle() && q.onEnd) q.onEnd();
  }
}

void stagedBuild::waitForServerSteps() {
  std::unique_lock<std::mutex> lock(server_->mu);
  server_->changed.wait(lock, [&] { return server_->idle(); });
}

BuildResult stagedBuild::client() {
  // Two builds at once in one tree would trip over each other's outputs.
  if (app_.ServerBuildDir == app_.ClientBuildDir) waitForServerSteps();
  step generate{"wasmgen", {tools_.wasmgen, {app_.AppDir}}};
  run(generate);
  logStep(generate);
  if (!generate.result.error.ok()) return {std::move(generate.result.output), std::move(generate.result.error)};
  const timespec compileStart = fileClockNow();

  uint64_t build = 0;
  if (!app_.ServerBuildDir.empty()) {
    std::lock_guard<std::mutex> lock(server_->mu);
    build = ++server_->newest;
    server_->waiting = serverQueue::job{build};
    if (!server_->worker.joinable()) server_->worker = std::thread([this] { serveSteps(); });
    server_->changed.notify_all();
  }
  const std::string tempOutput = stylesheetTemp(app_.StylesheetOutput);
  const std::string cssInput = fromRoot(app_.FrameworkRoot, app_.StylesheetEntry);
  const std::string cssOutput = fromRoot(app_.FrameworkRoot, tempOutput);
  step css{"stylesheet", {tools_.tailwind, {"-i", cssInput, "-o", cssOutput}, app_.FrameworkRoot}};
  step wasm{"client", {tools_.cmake, {"--build", app_.ClientBuildDir, "--target", app_.ClientTarget}}};
  if (!app_.ClientOutput.empty()) {
    std::vector<std::string> env = vorn::process::Environ();
    env.push_back("VORN_CLIENT_HOLD=1");
    wasm.command.env = std::move(env);
  }
  std::thread cssThread([&] {
    runStylesheet(css, stylesheet_.get(), cssInput, cssOutput);
    logStep(css);
  });
  run(wasm);
  wasm.result.output = relativeToApp(wasm.result.output, appFolder_);
  logStep(wasm);
  cssThread.join();
  settleSavedSince(tools_.ninja, app_.ClientBuildDir, app_.WatchDirs, compileStart);

  // Nothing of a failed build reaches the web root: the stylesheet and the client are published
  // together, once both steps succeeded (the browsers load both on a swap), and with a server
  // step only once that succeeded too (publish()): a page loaded meanwhile gets the client
  // that goes with the server that answers it.
  const bool good = css.result.error.ok() && wasm.result.error.ok();
  bool hold = good && build;
  {
    std::lock_guard<std::mutex> lock(published_);
    if (hold) {
      // This build's server step may have failed already (it runs beside this part).
      std::lock_guard<std::mutex> q(server_->mu);
      hold = !(server_->ended && server_->ended->first == build && server_->ended->second.error.failed());
    }
    held_ = hold ? std::optional<std::pair<uint64_t, std::string>>({build, tempOutput}) : std::nullopt;
  }
  if (good && !build) {
    publishFile(css, tempOutput, app_.StylesheetOutput);
    if (!app_.ClientOutput.empty() && css.result.error.ok()) {
      const std::string held = app_.ClientOutput + ".next";
      if (::access(held.c_str(), F_OK) == 0) publishFile(wasm, held, app_.ClientOutput);
    }
  } else if (!hold) {
    std::remove(tempOutput.c_str());
  }
  BuildResult r = !css.result.error.ok() ? BuildResult{std::move(css.result.output), std::move(css.result.error)}
                                         : BuildResult{std::move(wasm.result.output), std::move(wasm.result.error)};
  if (build && r.error.failed()) {
    std::lock_guard<std::mutex> lock(server_->mu);
    server_->discarded = build;
  }
  return r;
}

BuildResult stagedBuild::server() {
  waitForServerSteps();
  std::lock_guard<std::mutex> lock(server_->mu);
  if (!server_->ended) return {};
  BuildResult r = std::move(server_->ended->second);
  server_->ended.reset();
  return r;
}

std::optional<BuildResult> stagedBuild::serverEnded() {
  std::lock_guard<std::mutex> lock(server_->mu);
  if (!server_->idle() || !server_->ended) return std::nullopt;
  auto [build, r] = std::move(*server_->ended);
  server_->ended.reset();
  if (build == server_->discarded) return std::nullopt;
  return std::move(r);
}

void stagedBuild::onServerEnd(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(server_->mu);
  server_->onEnd = std::move(wake);
}

void stagedBuild::publish() {
  std::lock_guard<std::mutex> lock(published_);
  if (!held_) return;
  step css{"stylesheet", {}};
  step wasm{"client", {}};
  publishFile(css, held_->second, app_.StylesheetOutput);
  if (!app_.ClientOutput.empty() && css.result.error.ok()) {
    const std::string held = app_.ClientOutput + ".next";
    if (::access(held.c_str(), F_OK) == 0) publishFile(wasm, held, app_.ClientOutput);
  }
  held_.reset();
  for (step* st : {&css, &wasm}) {
    if (st->result.error.failed()) {
      vorn::log::Print(std::string("publishing the ") + st->name + " failed: " + st->result.error.message());
    }
  }
}

void stagedBuild::warm() {
  if (stylesheet_) stylesheet_->start();
}

void stagedBuild::endHelpers() {
  if (stylesheet_) stylesheet_->endSoon();
}

BuildResult runBuild(const AppBuild& app, const BuildTools& tools) {
  stagedBuild b(app, tools);
  BuildResult c = b.client();
  BuildResult s = b.server();
  if (c.error.ok() && s.error.ok()) b.publish();
  if (c.error.failed() || s.error.ok()) return c;
  return s;
}

std::string describeBuild(const AppBuild& app) {
  std::string s = "wasmgen " + app.AppDir + ", then the stylesheet (" + app.StylesheetOutput +
                  "), the client (" + app.ClientTarget + " in " + app.ClientBuildDir + ")";
  if (!app.ServerBuildDir.empty()) s += " and the server (" + app.ServerTarget + " in " + app.ServerBuildDir + ")";
  return s + " side by side";
}

namespace {

// The server half of the staged build that Build makes on its first call (none before that).
class stagedFullStack : public FullStackBuild {
 public:
  stagedFullStack(const AppBuild& app, const AppBuild& forNote)
      : app_(app), note_(describeBuild(forNote)), program_(forNote.ServerProgram) {}

  std::string note() const override { return note_; }
  std::string serverProgram() const override { return program_; }
  BuildResult finish() override {
    stagedBuild* b = staged();
    return b ? b->server() : BuildResult{};
  }
  std::optional<BuildResult> serverEnded() override {
    stagedBuild* b = staged();
    return b ? b->serverEnded() : std::nullopt;
  }
  void publish() override {
    stagedBuild* b = staged();
    if (b) b->publish();
  }
  void onServerEnd(std::function<void()> wake) override {
    std::lock_guard<std::mutex> lock(mu_);
    wake_ = std::move(wake);
    if (staged_) staged_->onServerEnd(wake_);
  }

  void warm() override {
    Result<stagedBuild*> b = make();
    if (b.ok()) (*b)->warm();
  }
  void endHelpers() override {
    if (stagedBuild* b = staged()) b->endHelpers();
  }

  // Build's own: the staged build, made by the first call (or by warm).
  BuildResult client() {
    Result<stagedBuild*> b = make();
    if (b.failed()) return {"", b.error()};
    return (*b)->client();
  }

 private:
  Result<stagedBuild*> make() {
    if (stagedBuild* b = staged()) return b;
    VORN_ASSIGN_OR_RETURN(BuildTools tools, defaultBuildTools(app_));
    std::lock_guard<std::mutex> lock(mu_);
    staged_ = std::make_unique<stagedBuild>(app_, std::move(tools));
    if (wake_) staged_->onServerEnd(wake_);
    return staged_.get();
  }
  stagedBuild* staged() {
    std::lock_guard<std::mutex> lock(mu_);
    return staged_.get();
  }
  const AppBuild app_;
  const std::string note_;
  const std::string program_;
  std::mutex mu_;
  std::function<void()> wake_;
  std::unique_ptr<stagedBuild> staged_;
};

}  // namespace

void configureBuild(Config& cfg, const AppBuild& app) {
  cfg.WatchDirs = app.WatchDirs;
  // One staged build for the server's life, made by the first Build: Build starts the server
  // step, FullStack awaits it or looks whether it is over.
  AppBuild forFullStack = app;
  if (app.ServerBuildDir.empty()) forFullStack.ServerProgram.clear();
  auto full = std::make_shared<stagedFullStack>(app, forFullStack);
  cfg.Build = [full]() -> BuildResult { return full->client(); };
  cfg.FullStack = full;
}

}  // namespace vorn::wasmdevserver::appbuild
