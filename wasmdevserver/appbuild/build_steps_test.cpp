#include "wasmdevserver/appbuild/build_steps.hpp"
#include "wasmdevserver/full_stack_build.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/log/testing/capture_stderr.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/process.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::wasmdevserver::appbuild::AppBuild;
using vorn::wasmdevserver::appbuild::BuildTools;

// A framework root in a temporary folder, with an application's folder three levels down and
// stand-in tools that log how they were started. The test runs from the application's folder,
// as the server does.
struct FakeTree {
  vorn::path::testing::TempDir tmp{"vorn_build"};
  fs::path root = fs::canonical(tmp.path);
  fs::path app = root / "cmd/examples/pellix";
  fs::path savedCwd = fs::current_path();

  FakeTree() {
    fs::create_directories(app / "wwwroot");
    fs::create_directories(root / "tools");
    fs::current_path(app);
  }
  // Back to where the test started before the folder goes.
  ~FakeTree() { fs::current_path(savedCwd); }

  // A tool that logs "<name> <working dir> <args>", writes to both streams, and exits with
  // `code`; the cmake stand-in takes its exit code from a table by the target it builds. The
  // stylesheet stand-in writes half its file, then the rest, to the file named after "-o".
  std::string tool(const std::string& name, int code, int serverCode = 0) {
    fs::path p = root / "tools" / name;
    std::ofstream f(p);
    f << "#!/bin/sh\n"
      << "echo \"" << name << " $(pwd -P) $*\" >> " << (root / "log") << "\n";
    if (name == "cmake") {
      f << "t=$4\n"
        << "echo $t says hello\necho $t complains >&2\necho $t again\n"
        << "echo \"mark=$VORN_BUILD_TEST_MARK\"\n"
        << "[ \"$t\" = pellix ] && exit " << serverCode << "\n"
        // A client that links is published as vorn_wasm_client does: held back beside the
        // published one when the dev server asks. Unless the test says the tree is up to date.
        << "if [ " << code << " = 0 ] && [ \"$VORN_BUILD_TEST_LINK\" != no ]; then\n"
        << "  if [ -n \"$VORN_CLIENT_HOLD\" ]; then echo linked > wwwroot/app.wasm.next; else echo linked > wwwroot/app.wasm; fi\n"
        << "fi\n";
    } else {
      f << "echo " << name << " says hello\n"
        << "echo " << name << " complains >&2\n"
        << "echo " << name << " again\n";
    }
    if (name == "tailwind") f << "printf 'bu' > \"$4\"; printf 'ilt\\n' >> \"$4\"\n";
    f << "exit " << code << "\n";
    f.close();
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }

  std::vector<std::string> log() const {
    std::ifstream f(root / "log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(f, line);) lines.push_back(line);
    return lines;
  }
};

AppBuild exampleLayout() {
  AppBuild b;
  b.FrameworkRoot = "../../..";
  b.AppDir = "./app";
  b.StylesheetEntry = "css/app.css";
  b.StylesheetOutput = "wwwroot/app.css";
  b.ClientBuildDir = "../../../build/wasm";
  b.ClientTarget = "pellix_client";
  b.ClientOutput = "wwwroot/app.wasm";
  b.ServerBuildDir = "../../../build/dev";
  b.ServerTarget = "pellix";
  b.ServerProgram = "../../../build/dev/bin/pellix";
  return b;
}

TEST(BuildSteps, RunsTheStepsAndReportsTheFirstFailureInStepOrder) {
  ASSERT_EQ(setenv("VORN_BUILD_TEST_MARK", "inherited", 1), 0);
  const int missing = -1;  // the program does not exist
  struct Case {
    const char* name;
    int codes[4];     // wasmgen, stylesheet, client, server
    bool laterSteps;  // whether steps 2 to 4 ran
    std::string output;
    std::string error;  // with {root} standing for the framework root
  };
  const std::string client = "pellix_client says hello\npellix_client complains\npellix_client again\nmark=inherited\n";
  const std::string server = "pellix says hello\npellix complains\npellix again\nmark=inherited\n";
  const Case cases[] = {
      {"all succeed: only the client build's output", {0, 0, 0, 0}, true, client, ""},
      {"generator fails: nothing else runs", {4, 0, 0, 0}, false, "wasmgen says hello\nwasmgen complains\nwasmgen again\n", "exit status 4"},
      {"stylesheet fails", {0, 1, 0, 0}, true, "tailwind says hello\ntailwind complains\ntailwind again\n", "exit status 1"},
      {"client fails", {0, 0, 2, 0}, true, client, "exit status 2"},
      {"server fails", {0, 0, 0, 3}, true, server, "exit status 3"},
      {"client and server fail: the client's comes first", {0, 0, 2, 3}, true, client, "exit status 2"},
      {"stylesheet and server fail: the stylesheet's comes first", {0, 5, 0, 3}, true, "tailwind says hello\ntailwind complains\ntailwind again\n", "exit status 5"},
      {"generator missing: empty output", {missing, 0, 0, 0}, false, "", "fork/exec {root}/tools/none: no such file or directory"},
  };
  for (const Case& c : cases) {
    FakeTree t;
    const std::string before = "the last good stylesheet\n";
    std::ofstream(t.app / "wwwroot/app.css") << before;
    std::ofstream(t.app / "wwwroot/app.wasm") << "the last good client\n";
    BuildTools tools{t.tool("wasmgen", c.codes[0]), t.tool("tailwind", c.codes[1]),
                     t.tool("cmake", c.codes[2], c.codes[3])};
    if (c.codes[0] == missing) tools.wasmgen = (t.root / "tools/none").string();
    vorn::wasmdevserver::BuildResult r;
    std::string progress = vorn::log::testing::CaptureStderr(
        [&] { r = vorn::wasmdevserver::appbuild::runBuild(exampleLayout(), tools); });

    EXPECT_EQ(r.output, c.output) << c.name;
    std::string error = c.error;
    if (size_t at = error.find("{root}"); at != std::string::npos) error.replace(at, 6, t.root.string());
    EXPECT_EQ(r.error.ok() ? "" : r.error.message(), error) << c.name;

    // The generator first; the other three side by side, so in any order.
    std::vector<std::string> ran = t.log();
    if (!ran.empty()) std::sort(ran.begin() + 1, ran.end());
    std::vector<std::string> want;
    if (c.codes[0] != missing) want.push_back("wasmgen " + t.app.string() + " ./app");
    if (c.laterSteps) {
      want.push_back("cmake " + t.app.string() + " --build ../../../build/dev --target pellix");
      want.push_back("cmake " + t.app.string() + " --build ../../../build/wasm --target pellix_client");
      want.push_back("tailwind " + t.root.string() +
                     " -i cmd/examples/pellix/css/app.css -o cmd/examples/pellix/wwwroot/app.css.tmp");
    }
    EXPECT_EQ(ran, want) << c.name;

    // The stylesheet and the client change only together, after a whole build that succeeded
    // (the server step too: a page must not get a client whose server is not the one that
    // answers); no temporary file stays, a client held back waits for the next good build.
    const bool published = c.laterSteps && c.codes[1] == 0 && c.codes[2] == 0 && c.codes[3] == 0;
    EXPECT_EQ(vorn::path::testing::ReadFile(t.app / "wwwroot/app.css"), published ? "built\n" : before) << c.name;
    EXPECT_EQ(vorn::path::testing::ReadFile(t.app / "wwwroot/app.wasm"), published ? "linked\n" : "the last good client\n") << c.name;
    EXPECT_FALSE(fs::exists(t.app / "wwwroot/app.css.tmp")) << c.name;
    EXPECT_EQ(fs::exists(t.app / "wwwroot/app.wasm.next"), c.laterSteps && c.codes[2] == 0 && !published) << c.name;

    // One progress line per step that ran, saying how it ended.
    const char* names[] = {"wasmgen", "stylesheet", "client", "server"};
    for (int i = 0; i < 4; i++) {
      if (i > 0 && !c.laterSteps) {
        EXPECT_EQ(progress.find(std::string("build step ") + names[i]), std::string::npos) << c.name;
        continue;
      }
      std::string line = std::string("build step ") + names[i] + ": " + (c.codes[i] == 0 ? "done in " : "failed after ");
      if (i == 0 && c.codes[0] == missing) line = "build step wasmgen: failed after ";
      EXPECT_NE(progress.find(line), std::string::npos) << c.name << "\n"
                                                        << progress;
    }
  }
}

// A client linked in a build whose stylesheet failed is not served; its tree is up to date
// then, so the next build links nothing, and that build (when whole) publishes the held one.
TEST(BuildSteps, AClientHeldBackIsPublishedByTheNextGoodBuild) {
  FakeTree t;
  std::ofstream(t.app / "wwwroot/app.wasm") << "the last good client\n";
  BuildTools failing{t.tool("wasmgen", 0), t.tool("tailwind", 1), t.tool("cmake", 0)};
  (void)vorn::log::testing::CaptureStderr([&] { (void)vorn::wasmdevserver::appbuild::runBuild(exampleLayout(), failing); });
  EXPECT_EQ(vorn::path::testing::ReadFile(t.app / "wwwroot/app.wasm"), "the last good client\n");
  ASSERT_TRUE(fs::exists(t.app / "wwwroot/app.wasm.next"));

  ASSERT_EQ(setenv("VORN_BUILD_TEST_LINK", "no", 1), 0);
  BuildTools good{t.tool("wasmgen", 0), t.tool("tailwind", 0), t.tool("cmake", 0)};
  vorn::wasmdevserver::BuildResult r;
  (void)vorn::log::testing::CaptureStderr([&] { r = vorn::wasmdevserver::appbuild::runBuild(exampleLayout(), good); });
  unsetenv("VORN_BUILD_TEST_LINK");
  EXPECT_TRUE(r.error.ok()) << r.error.message();
  EXPECT_EQ(vorn::path::testing::ReadFile(t.app / "wwwroot/app.wasm"), "linked\n");
  EXPECT_FALSE(fs::exists(t.app / "wwwroot/app.wasm.next"));
  EXPECT_EQ(vorn::path::testing::ReadFile(t.app / "wwwroot/app.css"), "built\n");
}

TEST(BuildSteps, TheClientsPartComesBackWhileTheServerStillBuilds) {
  FakeTree t;
  // The server step ends only once it sees a file that the test writes after the client's
  // part came back (or gives up after ten seconds, and says so).
  fs::path flag = t.root / "client-part-done";
  fs::path cmake = t.root / "tools/cmake";
  std::ofstream(cmake) << "#!/bin/sh\n"
                       << "[ \"$4\" = pellix ] || { echo client built; exit 0; }\n"
                       << "for i in $(seq 100); do [ -e " << flag << " ] && { echo saw the client part done; exit 0; }; sleep 0.1; done\n"
                       << "echo gave up waiting; exit 1\n";
  fs::permissions(cmake, fs::perms::owner_all);
  vorn::wasmdevserver::appbuild::stagedBuild b(exampleLayout(),
                                               {t.tool("wasmgen", 0), t.tool("tailwind", 0), cmake.string()});
  vorn::wasmdevserver::BuildResult client, server;
  (void)vorn::log::testing::CaptureStderr([&] {
    client = b.client();
    std::ofstream(flag) << "";
    server = b.server();
  });
  EXPECT_TRUE(client.error.ok()) << client.error.message();
  EXPECT_EQ(client.output, "client built\n");
  EXPECT_TRUE(server.error.ok()) << server.output;
  EXPECT_EQ(server.output, "saw the client part done\n");
  EXPECT_TRUE(b.server().error.ok()) << "nothing more to wait for";
}

TEST(BuildSteps, SavesDuringTheServerStepAreBuiltAtOnceAndServerStepsNeverOverlap) {
  FakeTree t;
  // The server stand-in notes when it starts and ends and whether another was running, then
  // holds on until the test lets it go (or gives up after ten seconds, and says so). The client
  // stand-in fails while a flag exists.
  fs::path release = t.root / "release";
  fs::path failClient = t.root / "fail-client";
  fs::path running = t.root / "server-running";
  fs::path steps = t.root / "steps";
  fs::path cmake = t.root / "tools/cmake";
  std::ofstream(cmake) << "#!/bin/sh\n"
                       << "if [ \"$4\" != pellix ]; then [ -e " << failClient << " ] && exit 1; echo client; exit 0; fi\n"
                       << "[ -e " << running << " ] && echo overlap >> " << steps << "\n"
                       << "touch " << running << "; n=$(wc -l < " << steps << "); echo start >> " << steps << "\n"
                       << "nice > " << (t.root / "server-nice") << "\n"
                       << "for i in $(seq 100); do [ -e " << release << " ] && break; sleep 0.1; done\n"
                       << "[ -e " << release << " ] || echo gave up >> " << steps << "\n"
                       << "rm " << running << "; echo end >> " << steps << "; echo server after $n lines\n";
  fs::permissions(cmake, fs::perms::owner_all);
  std::ofstream(steps) << "";
  vorn::wasmdevserver::appbuild::stagedBuild b(exampleLayout(), {t.tool("wasmgen", 0), t.tool("tailwind", 0), cmake.string()});
  std::mutex mu;
  std::condition_variable cv;
  int wakes = 0;
  b.onServerEnd([&] {
    std::lock_guard<std::mutex> lock(mu);
    wakes++;
    cv.notify_all();
  });
  auto awaitWake = [&](int n) {
    std::unique_lock<std::mutex> lock(mu);
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return wakes >= n; });
  };

  (void)vorn::log::testing::CaptureStderr([&] {
    // Three builds while the first server step is held: each client part comes back at once,
    // the second build's server step waits and the third's takes its place.
    for (int i = 0; i < 3; i++) {
      auto r = b.client();
      EXPECT_TRUE(r.error.ok()) << r.error.message();
      EXPECT_EQ(r.output, "client\n");
      EXPECT_FALSE(b.serverEnded()) << "the first server step is still held";
    }
    std::ofstream(release) << "";
    ASSERT_TRUE(awaitWake(1));
    auto s = b.serverEnded();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->error.ok()) << s->output;
    EXPECT_EQ(s->output, "server after 2 lines\n") << "the newest build's step, after the first";
    EXPECT_FALSE(b.serverEnded()) << "given once";

    // A build whose client part failed: its server step runs, but gives nothing.
    std::ofstream(failClient) << "";
    EXPECT_FALSE(b.client().error.ok());
    ASSERT_TRUE(awaitWake(2));
    EXPECT_FALSE(b.serverEnded());
  });
  EXPECT_EQ(vorn::path::testing::ReadFile(steps), "start\nend\nstart\nend\nstart\nend\n");
  // The browsers wait for the server steps as for the client's: they run at the build's own
  // priority.
  int ours = getpriority(PRIO_PROCESS, 0);
  std::ifstream niceFile(t.root / "server-nice");
  int theirs = -100;
  niceFile >> theirs;
  EXPECT_EQ(theirs, ours);
}

TEST(BuildSteps, ToolNotOnPathAndNoServerStep) {
  FakeTree t;
  AppBuild b = exampleLayout();
  b.ServerBuildDir = "";
  BuildTools tools{t.tool("wasmgen", 0), t.tool("tailwind", 0), "vorn-no-such-cmake"};
  auto r = vorn::wasmdevserver::appbuild::runBuild(b, tools);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.error.message(), "exec: \"vorn-no-such-cmake\": executable file not found in $PATH");

  vorn::wasmdevserver::Config cfg;
  vorn::wasmdevserver::appbuild::configureBuild(cfg, b);
  ASSERT_TRUE(cfg.FullStack);
  EXPECT_EQ(cfg.FullStack->serverProgram(), "") << "no server step: nothing to hand over to";
  configureBuild(cfg, exampleLayout());
  ASSERT_TRUE(cfg.FullStack);
  EXPECT_EQ(cfg.FullStack->serverProgram(), "../../../build/dev/bin/pellix");
  EXPECT_TRUE(static_cast<bool>(cfg.Build));
  EXPECT_EQ(cfg.FullStack->note(),
            "wasmgen ./app, then the stylesheet (wwwroot/app.css), the client (pellix_client in "
            "../../../build/wasm) and the server (pellix in ../../../build/dev) side by side");
}

TEST(BuildSteps, DefaultTools) {
  FakeTree t;
  auto r = vorn::wasmdevserver::appbuild::defaultBuildTools(exampleLayout());
  ASSERT_TRUE(r.ok()) << r.error().message();
  const BuildTools& c = *r;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(c.wasmgen, (fs::path(std::string(exe, static_cast<size_t>(n))).parent_path() / "wasmgen").string());
  EXPECT_EQ(c.tailwind, (t.root / "node_modules/.bin/tailwindcss").string());
  EXPECT_EQ(c.cmake, "cmake");
  EXPECT_EQ(c.stylesheetBuilder, "") << "no tailwindcss CLI there: no warm builder for it";

  // The framework's own root, with the CLI installed: its stylesheets come from the warm builder.
  AppBuild real = exampleLayout();
  real.FrameworkRoot = VORN_ROOT_DIR;
  auto withCli = vorn::wasmdevserver::appbuild::defaultBuildTools(real);
  ASSERT_TRUE(withCli.ok());
  EXPECT_EQ(withCli->stylesheetBuilder, (fs::canonical(VORN_ROOT_DIR) / "wasmdevserver/appbuild/stylesheet_builder.mjs").string());
}

// The processes of ours running the stylesheet builder.
std::vector<int> builderProcesses() {
  std::vector<int> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    int pid = std::atoi(e.path().filename().c_str());
    if (pid <= 0) continue;
    std::ifstream stat(e.path() / "stat");
    std::string line;
    if (!std::getline(stat, line)) continue;
    size_t close = line.rfind(')');
    int ppid = 0;
    char state = 0;
    if (close == std::string::npos || std::sscanf(line.c_str() + close + 1, " %c %d", &state, &ppid) != 2) continue;
    if (ppid != getpid() || state == 'Z') continue;
    std::ifstream cmd(e.path() / "cmdline");
    std::string args((std::istreambuf_iterator<char>(cmd)), std::istreambuf_iterator<char>());
    if (args.find("stylesheet_builder.mjs") != std::string::npos) found.push_back(pid);
  }
  return found;
}

TEST(BuildSteps, TheStylesheetFromTheWarmBuilder) {
  // The real CLI and builder over a small entry in the example's place; the other steps stand-ins.
  FakeTree t;
  fs::create_directory_symlink(fs::path(VORN_ROOT_DIR) / "node_modules", t.root / "node_modules");
  const std::string good = "@import \"tailwindcss\" source(none);\n@source \"../app/*.cpp\";\n";
  fs::create_directories(t.app / "css");
  std::ofstream(t.app / "css/app.css") << good;
  fs::create_directories(t.app / "app");
  std::ofstream(t.app / "app/page.cpp") << "auto c = \"flex underline\";\n";
  BuildTools tools{t.tool("wasmgen", 0), (t.root / "node_modules/.bin/tailwindcss").string(), t.tool("cmake", 0)};
  tools.stylesheetBuilder = (fs::path(VORN_ROOT_DIR) / "wasmdevserver/appbuild/stylesheet_builder.mjs").string();
  tools.node = VORN_NODE_PROGRAM;
  AppBuild layout = exampleLayout();
  layout.ServerBuildDir = "";
  const fs::path css = t.app / "wwwroot/app.css";
  auto cli = [&] {
    auto r = vorn::process::CombinedOutput({tools.tailwind, {"-i", "cmd/examples/pellix/css/app.css", "-o", "cli.css"}, t.root.string()});
    EXPECT_TRUE(r.error.ok()) << r.output;
    return vorn::path::testing::ReadFile(t.root / "cli.css");
  };
  auto built = [&] { return vorn::path::testing::ReadFile(css); };
  vorn::wasmdevserver::appbuild::stagedBuild b(layout, tools);
  struct Build {
    const char* name;
    const char* entry;  // the entry's text from this build on
    bool kill;          // the builder is killed before this build
    bool fails;
    const char* logged;
  };
  const Build builds[] = {
      {"first", good.c_str(), false, false, "build step stylesheet: done in "},
      {"a broken entry", "@import \"tailwindcss\";\n.a { @apply no-such-class; }\n", false, true,
       "build step stylesheet: failed after "},
      {"mended, the builder killed before", good.c_str(), true, false, "running the tailwindcss CLI instead"},
      {"again, from a fresh builder", good.c_str(), false, false, "build step stylesheet: done in "},
  };
  std::string lastGood;
  for (const Build& c : builds) {
    std::ofstream(t.app / "css/app.css") << c.entry;
    if (c.kill) {
      auto running = builderProcesses();
      ASSERT_EQ(running.size(), 1u) << c.name;
      ASSERT_EQ(::kill(running[0], SIGKILL), 0);
    }
    vorn::wasmdevserver::BuildResult r;
    std::string log = vorn::log::testing::CaptureStderr([&] { r = b.client(); });
    EXPECT_NE(log.find(c.logged), std::string::npos) << c.name << "\n"
                                                     << log;
    EXPECT_FALSE(fs::exists(t.app / "wwwroot/app.css.tmp")) << c.name;
    if (c.fails) {
      EXPECT_EQ(r.error.message(), "exit status 1") << c.name;
      EXPECT_NE(r.output.find("no-such-class"), std::string::npos) << c.name << ": " << r.output;
      EXPECT_EQ(built(), lastGood) << c.name << ": the last good stylesheet stays";
    } else {
      EXPECT_TRUE(r.error.ok()) << c.name << ": " << r.output;
      lastGood = built();
      EXPECT_EQ(lastGood, cli()) << c.name;
      EXPECT_NE(lastGood.find(".underline"), std::string::npos) << c.name;
    }
    EXPECT_EQ(builderProcesses().size(), c.kill ? 0u : 1u) << c.name;
  }
}

}  // namespace
