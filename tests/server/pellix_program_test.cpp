// The pellix executable as a user runs it: started in an example-application-shaped folder,
// talked to over real sockets, its exit status and standard error read back.
//
// For watch mode the binary is copied into a temporary framework tree whose build tools are
// small scripts (a wasmgen beside the copy, node_modules/.bin/tailwindcss, and a cmake first on
// PATH), so the real start-up, first build, watch loop and live reload run end to end.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/http/testing/loopback_port.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/process.hpp"
#include "platform/process/testing/eventually.hpp"
#include "rsc/wire.hpp"
#include "tests/server/watch_tree.hpp"
#include "tests/testing/background_program.hpp"
#include "wasmdevserver/testing/ws_client.hpp"

namespace {

using namespace pellix_program_test;
using vorn::path::testing::ReadFile;
using vorn::process::testing::Eventually;
using vorn::wasmdevserver::testing::wsClient;

const std::string kUsage =
    "  -addr string\n"
    "    \tlisten address (default \":8085\")\n"
    "  -watch\n"
    "    \twatch sources, rebuild wasm, hot-reload (default true)\n";

// The log's entries without their "YYYY/MM/DD HH:MM:SS " prefix; an entry may span lines.
std::vector<std::string> logEntries(const std::string& out) {
  std::vector<std::string> entries;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    bool prefixed = line.size() >= 20 && line[4] == '/' && line[7] == '/' && line[10] == ' ' &&
                    line[13] == ':' && line[16] == ':' && line[19] == ' ' &&
                    std::isdigit(static_cast<unsigned char>(line[0]));
    if (prefixed) {
      entries.push_back(line.substr(20));
    } else if (!entries.empty()) {
      entries.back() += "\n" + line;
    }
  }
  return entries;
}

// How many times `what` occurs in `text`.
size_t count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

using Response = vorn::http::testing::response;

// GET `target` on a fresh connection; status 0 when no whole response came.
Response get(int port, const std::string& target) {
  auto r = vorn::http::testing::roundTrip(port, "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
  return r ? std::move(*r) : Response{};
}

// pellix running in the background, standard error into a file beside the app folder.
struct Running : vorn::testing::BackgroundProgram {
  Running(const std::string& program, const std::vector<std::string>& args, const fs::path& dir,
          const std::vector<std::string>& env)
      : BackgroundProgram(program, args, dir, dir / ".." / "pellix.stderr", env) {}
};

TEST(PellixProgram, CommandLine) {
  struct Case {
    std::vector<std::string> args;
    std::string error;  // "" for help
    int exit;
  };
  const Case cases[] = {
      {{"-h"}, "", 0},
      {{"--help"}, "", 0},
      {{"-nope"}, "flag provided but not defined: -nope\n", 2},
      {{"-watch=maybe"}, "invalid boolean value \"maybe\" for -watch: parse error\n", 2},
      {{"-watch=false", "-addr"}, "flag needs an argument: -addr\n", 2},
  };
  for (const Case& c : cases) {
    auto r = vorn::process::CombinedOutput({kPellix, c.args});
    std::string where = ::testing::PrintToString(c.args);
    EXPECT_EQ(r.error.failed() ? r.error.message() : "", c.exit ? "exit status " + std::to_string(c.exit) : "")
        << where;
    EXPECT_EQ(r.output, c.error + "Usage of " + kPellix + ":\n" + kUsage) << where;
  }
}

TEST(PellixProgram, ServesFilesAndTheDocument) {
  AppTree t;
  int port = vorn::http::testing::FreeLoopbackPort();
  std::string addr = "127.0.0.1:" + std::to_string(port);
  Running p(kPellix, {"-addr", addr, "-watch=false", "ignored", "-nope"}, t.app,
            vorn::process::Environ());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();

  Response css = get(port, "/app.css");
  EXPECT_EQ(css.status, 200);
  EXPECT_EQ(css.header("cache-control"), "no-store");
  EXPECT_EQ(css.header("content-type"), "text/css; charset=utf-8");
  EXPECT_EQ(css.body, "body{margin:0}");

  Response wasm = get(port, "/app.wasm");
  EXPECT_EQ(wasm.status, 200);
  EXPECT_EQ(wasm.header("content-type"), "application/wasm");
  EXPECT_EQ(wasm.header("cache-control"), "no-store");

  for (std::string target : {"/", "/about", "/no/such/page", "/livereload", "/livereload.js"}) {
    Response page = get(port, target);
    EXPECT_EQ(page.status, 200) << target;
    EXPECT_EQ(page.header("cache-control"), "no-store") << target;
    EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8") << target;
    EXPECT_EQ(page.body.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n", 0), 0u) << target;
    EXPECT_NE(page.body.find("\n<div id=\"app\">"), std::string::npos) << target;
    EXPECT_NE(page.body.find("</div>\n<script src=\"/wasm_exec.js\"></script>\n"
                             "<script src=\"/wasmboot.js\"></script>\n</body>\n</html>"),
              std::string::npos)
        << target;
    EXPECT_EQ(page.body.find("livereload"), std::string::npos) << target;
  }
  // Without watch mode nothing is staged or built.
  EXPECT_FALSE(fs::exists(t.app / "wwwroot/wasm_exec.js"));

  p.stop();
  EXPECT_EQ(logEntries(p.stderrText()),
            std::vector<std::string>{"serving \"./wwwroot\" on http://" + addr});
}

// The start-up line names a URL that reaches the server, whichever form the address takes.
TEST(PellixProgram, StartupLineNamesAURLThatOpens) {
  AppTree t;
  const std::string port = std::to_string(vorn::http::testing::FreeLoopbackPort());
  struct Case {
    std::string addr;
    std::string url;
  } cases[] = {
      {":" + port, "http://localhost:" + port},
      {"127.0.0.1:" + port, "http://127.0.0.1:" + port},
      {"localhost:" + port, "http://localhost:" + port},
      {"0.0.0.0:" + port, "http://localhost:" + port},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.addr);
    Running p(kPellix, {"-watch=false", "-addr=" + c.addr}, t.app, vorn::process::Environ());
    ASSERT_TRUE(p.serving(std::stoi(port))) << p.stderrText();
    EXPECT_EQ(get(std::stoi(port), "/").status, 200);
    p.stop();
    EXPECT_EQ(logEntries(p.stderrText()), std::vector<std::string>{"serving \"./wwwroot\" on " + c.url});
  }
}

TEST(PellixProgram, StopSignalsEndItWithOneLogLine) {
  AppTree t;
  for (int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    int port = vorn::http::testing::FreeLoopbackPort();
    std::string addr = "127.0.0.1:" + std::to_string(port);
    Running p(kPellix, {"-watch=false", "-addr=" + addr}, t.app, vorn::process::Environ());
    ASSERT_TRUE(p.serving(port)) << p.stderrText();
    ASSERT_EQ(kill(p.pid, sig), 0);
    ASSERT_TRUE(Eventually([&] { return p.exited(); }));
    // Ended by the signal, after its clean-up, as its parent (a shell: 143 or 130, a process
    // manager, CI) expects of a stopped program.
    EXPECT_TRUE(WIFSIGNALED(p.status) && WTERMSIG(p.status) == sig) << p.status;
    const std::vector<std::string> want = {
        "serving \"./wwwroot\" on http://" + addr,
        sig == SIGTERM ? "stopping on terminate signal" : "stopping on interrupt signal"};
    EXPECT_EQ(logEntries(p.stderrText()), want);
  }
}

TEST(PellixProgram, PortTakenEndsWithStatusOne) {
  AppTree t;
  vorn::http::testing::TakenLoopbackPort taken;
  const std::string addr = taken.addr();

  auto r = vorn::process::CombinedOutput({kPellix, {"-watch=false", "-addr=" + addr}, t.app.string()});
  EXPECT_EQ(r.error.message(), "exit status 1");
  auto entries = logEntries(r.output);
  ASSERT_EQ(entries.size(), 2u) << r.output;
  EXPECT_EQ(entries[0], "serving \"./wwwroot\" on http://" + addr);
  EXPECT_NE(entries[1].find("address already in use"), std::string::npos) << entries[1];
  EXPECT_EQ(entries[1].find('\n'), std::string::npos) << entries[1];
}

// The log entries without the progress lines of the build steps, which come in the order the
// steps end; `progress` gets those.
std::vector<std::string> withoutProgress(const std::vector<std::string>& entries,
                                         std::vector<std::string>* progress = nullptr) {
  std::vector<std::string> out;
  for (const auto& e : entries) {
    if (e.rfind("build step ", 0) == 0) {
      if (progress) progress->push_back(e);
    } else {
      out.push_back(e);
    }
  }
  return out;
}

const std::string kFirstBuild =
    "first build: wasmgen ./app, then the stylesheet (wwwroot/app.css), the client "
    "(pellix_client in ../../../build/wasm) and the server (pellix in ../../../build/dev) "
    "side by side\xe2\x80\xa6";

// What watch mode logs each time a server program starts watching the example's folders.
const std::string kWatching =
    "hot reload enabled (watching [app wasm css ../../../webui ../../../vdom ../../../wasmruntime ../../../rsc])";

std::unique_ptr<wsClient> liveReload(int port) {
  auto c = wsClient::dial(port);
  if (!c || !c->send(vorn::wasmdevserver::testing::upgradeRequest(port))) return nullptr;
  if (c->readHead().rfind("HTTP/1.1 101 ", 0) != 0) return nullptr;
  return c;
}

std::string nextMessage(wsClient& c) {
  auto f = c.readFrame();
  return f ? f->payload : "<end of stream>";
}

TEST(PellixProgram, StopSignalEndsARunningBuildStep) {
  WatchTree t;
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  writeFile(t.slowFlag, "");
  writeFile(t.app / "app/page.cpp", "// page, edited");
  pid_t build = 0;
  ASSERT_TRUE(Eventually([&] {
    std::string pid = ReadFile(t.slowFlag);
    if (pid.empty()) return false;
    build = std::stoi(pid);
    return true;
  }));
  ASSERT_EQ(kill(p.pid, SIGTERM), 0);
  ASSERT_TRUE(Eventually([&] { return p.exited(); }));
  EXPECT_TRUE(WIFSIGNALED(p.status) && WTERMSIG(p.status) == SIGTERM) << p.status;
  EXPECT_TRUE(Eventually([&] { return kill(build, 0) != 0; })) << "the build step outlived the server";
  // The stop's own line; the build step it ended then reports like any failed build.
  auto entries = logEntries(p.stderrText());
  EXPECT_NE(std::find(entries.begin(), entries.end(), "stopping on terminate signal"), entries.end())
      << p.stderrText();
}

TEST(PellixProgram, WatchModeBuildsWatchesAndReloads) {
  WatchTree t;
  int port = vorn::http::testing::FreeLoopbackPort();
  std::string addr = "127.0.0.1:" + std::to_string(port);
  Running p((t.bin / "pellix").string(), {"-addr=" + addr}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();

  // Start-up: the shim staged from the root wasmgen names, the first build's four steps.
  EXPECT_EQ(ReadFile(t.app / "wwwroot/wasm_exec.js"), "// the runtime shim");
  const std::vector<std::string> steps = t.steps();
  EXPECT_EQ(t.buildLog(), steps);
  EXPECT_FALSE(fs::exists(t.app / "wwwroot/app.css.tmp"));
  EXPECT_EQ(ReadFile(t.app / "wwwroot/app.css"), "built\n");

  Response page = get(port, "/");
  EXPECT_NE(page.body.find("<script src=\"/wasmboot.js\"></script>\n"
                           "<script src=\"/livereload.js\"></script>\n</body>\n</html>"),
            std::string::npos)
      << page.body;
  Response script = get(port, "/livereload.js");
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(script.header("cache-control"), "no-store");

  // A saved source: building, one more build, reload.
  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  writeFile(t.app / "app/page.cpp", "// page, edited");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}");
  // The browsers swap while the server program still builds: its step ends after "reload".
  EXPECT_TRUE(Eventually([&] { return count(p.stderrText(), "build step server: ") == 2; }));
  std::vector<std::string> twice = steps;
  twice.insert(twice.end(), steps.begin(), steps.end());
  EXPECT_EQ(t.buildLog(), twice);

  // A failing build: the output goes to the browsers, and to a browser that connects later.
  writeFile(t.failFlag, "");
  writeFile(t.app / "app/other.hpp", "// new");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  const std::string error =
      "{\"type\":\"error\",\"msg\":\"page.cpp:1:1: error: \\\"boom\\\" \\u003chere\\u003e\\n1 "
      "error\\n\"}";
  EXPECT_EQ(nextMessage(*browser), error);
  auto late = liveReload(port);
  ASSERT_TRUE(late);
  EXPECT_EQ(nextMessage(*late), error);
  // The server's part of the failed build ends after the failure was reported.
  EXPECT_TRUE(Eventually([&] { return withoutProgress(logEntries(p.stderrText())).size() + 12 == logEntries(p.stderrText()).size(); }));

  p.stop();
  std::vector<std::string> progress;
  auto entries = withoutProgress(logEntries(p.stderrText()), &progress);
  const std::vector<std::string> want = {
      kFirstBuild,
      kWatching,
      "serving \"./wwwroot\" on http://" + addr,
      "change detected, rebuilding\xe2\x80\xa6",
      "rebuild ok \xe2\x80\x94 reloading clients",
      "change detected, rebuilding\xe2\x80\xa6",
      "build failed: exit status 1\npage.cpp:1:1: error: \"boom\" <here>\n1 error",
  };
  EXPECT_EQ(entries, want) << p.stderrText();
  // One line per step of each of the three builds; the failed build's client and server say so.
  ASSERT_EQ(progress.size(), 12u) << p.stderrText();
  for (const char* step : {"wasmgen", "stylesheet", "client", "server"}) {
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                            [&](const std::string& l) {
                              return l.rfind(std::string("build step ") + step + ": ", 0) == 0 &&
                                     l.size() > 3 && l.compare(l.size() - 3, 3, " ms") == 0;
                            }),
              3)
        << step;
  }
  EXPECT_EQ(std::count_if(progress.begin(), progress.end(),
                          [](const std::string& l) { return l.find(": failed after ") != std::string::npos; }),
            2);
}

// A second server on a port that is taken must not touch the first one's web root: it fails on
// listening before it stages the shim or runs a step of the first build, with the two lines and
// the status of a taken port.
TEST(PellixProgram, PortTakenFailsBeforeBuildingOrWriting) {
  WatchTree t;
  vorn::http::testing::TakenLoopbackPort taken;
  const std::string addr = taken.addr();
  const auto cssTime = fs::last_write_time(t.app / "wwwroot/app.css");

  Running p((t.bin / "pellix").string(), {"-addr=" + addr}, t.app, t.env());
  ASSERT_TRUE(Eventually([&] { return p.exited(); })) << p.stderrText();
  EXPECT_TRUE(WIFEXITED(p.status) && WEXITSTATUS(p.status) == 1) << p.status;
  auto entries = logEntries(p.stderrText());
  ASSERT_EQ(entries.size(), 2u) << p.stderrText();
  EXPECT_EQ(entries[0], "serving \"./wwwroot\" on http://" + addr);
  EXPECT_NE(entries[1].find("address already in use"), std::string::npos) << entries[1];
  EXPECT_EQ(t.buildLog(), std::vector<std::string>{}) << "no build step ran";
  EXPECT_EQ(ReadFile(t.app / "wwwroot/app.css"), "body{margin:0}");
  EXPECT_EQ(fs::last_write_time(t.app / "wwwroot/app.css"), cssTime);
  EXPECT_FALSE(fs::exists(t.app / "wwwroot/wasm_exec.js")) << "the shim was staged";
}

// How many builds the server has started (its "change detected" lines).
size_t buildsStarted(const Running& p) { return count(p.stderrText(), "change detected, rebuilding\xe2\x80\xa6"); }

// Waits until the server has started no build for `quiet` (a few poll intervals): what a save
// set off is then over.
void settled(const Running& p, std::chrono::milliseconds quiet = std::chrono::milliseconds(1000)) {
  size_t seen = buildsStarted(p);
  auto since = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - since < quiet) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (size_t now = buildsStarted(p); now != seen) {
      seen = now;
      since = std::chrono::steady_clock::now();
    }
  }
}

// An editor's Save All: three files a few milliseconds apart are one change, one build and
// one reload, never a build of the first file alone and a second one for the rest.
TEST(PellixProgram, SaveAllGivesOneBuild) {
  WatchTree t;
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  for (const char* name : {"page.cpp", "other.cpp", "page.hpp"}) {
    writeFile(t.app / "app" / name, std::string("// saved with the others: ") + name);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}");
  settled(p);
  EXPECT_EQ(buildsStarted(p), 1u) << p.stderrText();
  const std::vector<std::string> steps = t.steps();
  std::vector<std::string> twice = steps;
  twice.insert(twice.end(), steps.begin(), steps.end());
  EXPECT_EQ(t.buildLog(), twice);
}

// A new page file adds a route: the build's first step rewrites the route table in the watched
// folder, and that is the build's own doing, not a save: one build, not a second one after it.
TEST(PellixProgram, ANewPageFileGivesOneBuild) {
  WatchTree t;
  writeFile(t.generateFlag, "");
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  ASSERT_EQ(ReadFile(t.app / "app/routes.gen.cpp"), "page.cpp\n") << "the first build generated it";
  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  writeFile(t.app / "app/new_page.cpp", "// vorn:page path=/new");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}");
  settled(p);
  EXPECT_EQ(ReadFile(t.app / "app/routes.gen.cpp"), "new_page.cpp\npage.cpp\n");
  EXPECT_EQ(buildsStarted(p), 1u) << p.stderrText();
}

// Where the dependency log of a tree cannot be read (here: neither tree is a Ninja tree), a
// file saved during a step is touched so that its tree compiles it again. With the client and
// the server steps running side by side, each one's touch lands inside the other's step and
// must not set off a build of its own: one save during a build gives one more build, however
// the steps overlap.
TEST(PellixProgram, TouchedSavesGiveAtMostOneMoreBuild) {
  WatchTree t;
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  // From here on the client's step takes 0.3 s and the server's 0.6 s, and each says when it runs.
  writeFile(t.root / "steps-slow", "");
  writeFile(t.app / "app/page.cpp", "// page, edited");
  // Saved while both steps of that build run.
  ASSERT_TRUE(Eventually([&] { return fs::exists(t.root / "client-running") && fs::exists(t.root / "server-running"); }))
      << p.stderrText();
  writeFile(t.app / "app/other.cpp", "// saved during the build");
  settled(p, std::chrono::milliseconds(2000));
  EXPECT_EQ(buildsStarted(p), 2u) << p.stderrText();
}

TEST(PellixProgram, FailedFirstBuildIsKeptForBrowsers) {
  WatchTree t;
  writeFile(t.failFlag, "");
  fs::remove(t.root / "wasmruntime/wasm_exec.js");
  int port = vorn::http::testing::FreeLoopbackPort();
  std::string addr = "127.0.0.1:" + std::to_string(port);
  Running p((t.bin / "pellix").string(), {"-addr", addr, "-watch"}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();

  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  EXPECT_EQ(nextMessage(*browser),
            "{\"type\":\"error\",\"msg\":\"page.cpp:1:1: error: \\\"boom\\\" \\u003chere\\u003e\\n1 "
            "error\\n\"}");
  // No shim could be staged: the name falls through to the page handler.
  Response shim = get(port, "/wasm_exec.js");
  EXPECT_EQ(shim.header("content-type"), "text/html; charset=utf-8");

  p.stop();
  auto entries = withoutProgress(logEntries(p.stderrText()));
  ASSERT_EQ(entries.size(), 5u) << p.stderrText();
  EXPECT_EQ(entries[0], "warning: could not stage wasm_exec.js: file does not exist");
  EXPECT_EQ(entries[1], kFirstBuild);
  EXPECT_EQ(entries[2], "initial build failed: exit status 1\npage.cpp:1:1: error: \"boom\" <here>\n1 error");
  EXPECT_EQ(entries[3].rfind("hot reload enabled (watching [", 0), 0u);
  EXPECT_EQ(entries[4], "serving \"./wwwroot\" on http://" + addr);
}

// A load of requests across the switch: fresh connections and keep-alive ones, as browsers
// keep them. A keep-alive request that finds its idle connection closed before any byte of an
// answer came back is sent again on a new connection, as HTTP clients do (RFC 9112, 9.3.1);
// everything else counts: a refused connection, a reset or a cut answer, a status other than 200.
struct Load {
  int port;
  std::atomic<bool> stop{false};
  std::atomic<int> ok{0}, refused{0}, failed{0}, resent{0};
  std::vector<std::thread> threads;
  std::mutex mu;
  std::vector<std::string> failures;

  explicit Load(int p) : port(p) {
    for (int i = 0; i < 4; i++) threads.emplace_back([this, i] { run(i % 2 == 0); });
  }
  ~Load() { finish(); }
  void finish() {
    stop = true;
    for (auto& t : threads) {
      if (t.joinable()) t.join();
    }
  }
  void fail(const std::string& why) {
    failed++;
    std::lock_guard<std::mutex> lock(mu);
    if (failures.size() < 5) failures.push_back(why);
  }

  // One answer from `c`: "" when the connection ended before its first byte.
  static std::string answer(wsClient& c, bool& cut) {
    std::string head = c.readHead();
    cut = false;
    if (head.empty()) return "";
    size_t at = head.find("Content-Length: ");
    if (at == std::string::npos) {
      cut = true;
      return head;
    }
    size_t n = std::stoul(head.substr(at + 16));
    auto body = c.readN(n);
    if (!body) cut = true;
    return head;
  }

  void run(bool keepAlive) {
    const char* targets[] = {"/", "/api/quotes", "/about"};
    std::unique_ptr<wsClient> c;
    bool reused = false;
    for (int n = 0; !stop && n < 200000; n++) {
      std::string target = targets[n % 3];
      for (int attempt = 0; attempt < 2; attempt++) {
        if (!c) {
          c = wsClient::dial(port);
          reused = false;
          if (!c) {
            refused++;
            break;
          }
        }
        c->send("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                (keepAlive ? "" : "Connection: close\r\n") + "\r\n");
        bool cut = false;
        std::string head = answer(*c, cut);
        bool wasReused = reused;
        reused = true;
        if (head.empty() && wasReused && attempt == 0) {
          resent++;
          c.reset();
          continue;
        }
        if (head.empty() || cut) {
          fail(target + ": " + (head.empty() ? "no answer" : "cut answer"));
        } else if (head.rfind("HTTP/1.1 200 ", 0) != 0) {
          fail(target + ": " + head.substr(0, head.find('\r')));
        } else {
          ok++;
        }
        if (!keepAlive || head.find("Connection: close") != std::string::npos) c.reset();
        break;
      }
    }
  }
};

std::string exeOf(pid_t pid) {
  std::error_code ec;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", ec).string();
}

TEST(PellixProgram, RebuiltServerTakesOverTheSocketUnderLoad) {
  WatchTree t;
  // Started as the program the build writes, as the dev script starts it.
  fs::copy_file(kPellix, t.builtServer);
  int port = vorn::http::testing::FreeLoopbackPort();
  std::string addr = "127.0.0.1:" + std::to_string(port);
  Running p(t.builtServer.string(), {"-addr=" + addr}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  // The server program was not rebuilt: nothing to hand over to.
  EXPECT_EQ(exeOf(p.pid), t.builtServer.string());

  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  // A browser's keep-alive connection that waits for its next request across the handover.
  vorn::http::testing::rawClient idle(port, 20);
  const std::string next = "GET /about HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
  ASSERT_TRUE(idle.send(next));
  auto first = idle.read();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->status, 200);
  Load load(port);
  ASSERT_TRUE(Eventually([&] { return load.ok > 50; }));

  // A good build that rebuilt the server: the process becomes the new program on the same
  // socket, and the load never notices. The new program tells the browsers to swap as they
  // reconnect, so the new client talks to the new server only.
  writeFile(t.newServerFlag, "");
  writeFile(t.app / "app/page.cpp", "// page, server edited");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser), "<end of stream>") << "the old process's live-reload socket closes";
  ASSERT_TRUE(Eventually([&] { return exeOf(p.pid) == t.builtServer.string(); })) << p.stderrText();
  ASSERT_TRUE(Eventually([&] { return count(p.stderrText(), "serving \"./wwwroot\"") == 2; })) << p.stderrText();
  browser = liveReload(port);
  ASSERT_TRUE(browser);
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}") << "the new server tells a reconnecting browser";
  // The idle connection went over with the socket: the new program answers on it.
  ASSERT_TRUE(idle.send(next));
  auto after = idle.read();
  ASSERT_TRUE(after) << "the connection idle across the handover was closed";
  EXPECT_EQ(after->status, 200);
  EXPECT_FALSE(after->has("Connection"));
  int before = load.ok;
  ASSERT_TRUE(Eventually([&] { return load.ok > before + 50; }));
  EXPECT_FALSE(p.exited());

  // The new process did not build again.
  std::vector<std::string> twice = t.steps();
  for (const auto& s : t.steps()) twice.push_back(s);
  EXPECT_EQ(t.buildLog(), twice);

  // A build that ends while the browsers' script is still reconnecting: a browser that
  // connects afterwards is sent its reload.
  writeFile(t.app / "app/page.cpp", "// page, saved while the browsers reconnect");
  ASSERT_TRUE(Eventually([&] { return count(p.stderrText(), "build step server: ") == 3; })) << p.stderrText();
  browser = liveReload(port);
  ASSERT_TRUE(browser);
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}");

  // A server build that fails is a failed build like any other, and the server that runs goes on.
  writeFile(t.failServerFlag, "");
  writeFile(t.app / "app/page.cpp", "// page, server broken");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  // The client's part was good, but the browsers are told once both parts are: the error, and
  // no reload into a client whose server is not the one that runs.
  EXPECT_EQ(nextMessage(*browser),
            "{\"type\":\"error\",\"msg\":\"server_counter.cpp:9:9: error: server side\\n\"}");
  before = load.ok;
  ASSERT_TRUE(Eventually([&] { return load.ok > before + 50; }));

  // A server program that faults before it serves is never handed the socket.
  fs::remove(t.failServerFlag);
  writeFile(t.faultyServerFlag, "");
  writeFile(t.app / "app/page.cpp", "// page, server faulty");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser),
            "{\"type\":\"error\",\"msg\":\"the rebuilt server program does not start: signal: illegal "
            "instruction\\nstarting\\n\"}");
  before = load.ok;
  ASSERT_TRUE(Eventually([&] { return load.ok > before + 50; }));
  load.finish();
  EXPECT_EQ(load.refused, 0);
  EXPECT_EQ(load.failed, 0) << (load.failures.empty() ? "" : load.failures[0]);
  std::printf("handover under load: %d requests answered, %d resent on a closed keep-alive connection\n",
              load.ok.load(), load.resent.load());
  EXPECT_EQ(load.resent, 0) << "keep-alive connections pass to the new program";
  // Still the program of the good build, whose file the faulty build has replaced since.
  EXPECT_EQ(exeOf(p.pid), t.builtServer.string() + " (deleted)");

  p.stop();
  auto entries = withoutProgress(logEntries(p.stderrText()));
  const std::vector<std::string> want = {
      kFirstBuild,
      kWatching,
      "serving \"./wwwroot\" on http://" + addr,
      "change detected, rebuilding\xe2\x80\xa6",
      "rebuild ok \xe2\x80\x94 reloading clients",
      "server program changed \xe2\x80\x94 handing over to the new build",
      kWatching,
      "serving \"./wwwroot\" on http://" + addr,
      "change detected, rebuilding\xe2\x80\xa6",
      "rebuild ok \xe2\x80\x94 reloading clients",
      "change detected, rebuilding\xe2\x80\xa6",
      "build failed: exit status 1\nserver_counter.cpp:9:9: error: server side",
      "change detected, rebuilding\xe2\x80\xa6",
      "build failed: the rebuilt server program does not start: signal: illegal instruction\nstarting",
  };
  EXPECT_EQ(entries, want) << p.stderrText();
}

TEST(PellixProgram, GoodBuildWarningsAreLoggedAndShown) {
  WatchTree t;
  writeFile(t.warnFlag, "");
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  const std::string client = "app/page.cpp:3:7: warning: unused variable 'x' [-Wunused-variable]\n  int x = 1;\n      ^";
  const std::string server = "app/api.cpp:5:1: warning: only on the server [-Wextra]";
  // The first build's: both parts are done before anyone listens, so the log alone has them.
  auto entries = withoutProgress(logEntries(p.stderrText()));
  ASSERT_GE(entries.size(), 2u) << p.stderrText();
  EXPECT_EQ(entries[0], kFirstBuild);
  EXPECT_EQ(entries[1], "2 compiler warnings:\n" + client + "\n" + server) << p.stderrText();

  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  writeFile(t.app / "app/page.cpp", "// page, edited");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}");
  // The client's part first, then with the server's own added (its GCC words for the same
  // place are not a second warning).
  auto message = [](int count, std::string text) {
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 2)) text.replace(at, 1, "\\n");
    return "{\"type\":\"warnings\",\"count\":" + std::to_string(count) + ",\"msg\":\"" + text + "\"}";
  };
  EXPECT_EQ(nextMessage(*browser), message(1, client + "\n"));
  EXPECT_EQ(nextMessage(*browser), message(2, client + "\n" + server + "\n"));
  p.stop();
  entries = withoutProgress(logEntries(p.stderrText()));
  auto ok = std::find(entries.begin(), entries.end(), "rebuild ok — reloading clients");
  ASSERT_NE(ok, entries.end()) << p.stderrText();
  ASSERT_GE(entries.end() - ok, 3) << p.stderrText();
  EXPECT_EQ(ok[1], "1 compiler warning:\n" + client);
  EXPECT_EQ(ok[2], "1 compiler warning:\n" + server);
}

// A server started from another program than the one the build writes (a sanitizer build, a
// copy) is never replaced by that program: it says so once and keeps serving.
TEST(PellixProgram, AServerStartedFromAnotherProgramKeepsServing) {
  WatchTree t;
  // The first build and the next one both write a new server program.
  writeFile(t.newServerFlag, "");
  int port = vorn::http::testing::FreeLoopbackPort();
  std::string addr = "127.0.0.1:" + std::to_string(port);
  Running p((t.bin / "pellix").string(), {"-addr=" + addr}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  ASSERT_TRUE(fs::exists(t.builtServer));
  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  writeFile(t.newServerFlag, "");
  writeFile(t.app / "app/page.cpp", "// page, server edited");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"building\"}");
  EXPECT_EQ(nextMessage(*browser), "{\"type\":\"reload\"}");
  ASSERT_TRUE(Eventually([&] { return count(p.stderrText(), "build step server: ") == 2; })) << p.stderrText();
  EXPECT_FALSE(fs::exists(t.newServerFlag)) << "the second build wrote a new server program";
  EXPECT_EQ(get(port, "/livereload.js").status, 200);
  EXPECT_EQ(exeOf(p.pid), (t.bin / "pellix").string()) << p.stderrText();

  p.stop();
  auto entries = withoutProgress(logEntries(p.stderrText()));
  const std::vector<std::string> want = {
      kFirstBuild,
      "server program not handed over to: this server runs " + (t.bin / "pellix").string() +
          ", the build makes ../../../build/dev/bin/pellix (start that program to have server edits served)",
      kWatching,
      "serving \"./wwwroot\" on http://" + addr,
      "change detected, rebuilding\xe2\x80\xa6",
      "rebuild ok \xe2\x80\x94 reloading clients",
  };
  EXPECT_EQ(entries, want) << p.stderrText();
}

TEST(PellixProgram, DiagnosticsNameAppFilesRelativeToTheAppFolder) {
  WatchTree t;
  writeFile(t.absoluteFailFlag, "");
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
  ASSERT_TRUE(p.serving(port)) << p.stderrText();
  const std::string app = fs::canonical(t.app).string();
  // The command line keeps its bytes (the overlay folds it); the diagnostics read as the guide
  // shows them; a file outside the app folder keeps its path.
  const std::string output = "FAILED: page.cpp.obj\n/usr/bin/clang++ -c " + app +
                             "/app/page.cpp\nIn file included from app/page.cpp:2:\napp/page.hpp:7:3: error: boom\n"
                             "/usr/include/c++/12/x.h:1:1: note: here\n";
  auto browser = liveReload(port);
  ASSERT_TRUE(browser);
  std::string msg = nextMessage(*browser);
  EXPECT_NE(msg.find("In file included from app/page.cpp:2:\\napp/page.hpp:7:3: error: boom"), std::string::npos) << msg;
  EXPECT_NE(msg.find("-c " + app + "/app/page.cpp"), std::string::npos) << msg;
  p.stop();
  auto entries = withoutProgress(logEntries(p.stderrText()));
  ASSERT_GE(entries.size(), 2u) << p.stderrText();
  EXPECT_EQ(entries[1], "initial build failed: exit status 1\n" + output.substr(0, output.size() - 1));
}

TEST(PellixProgram, AStagedShimOlderThanTheFrameworksIsLoggedOnce) {
  struct Case {
    const char* name;
    std::string staged;
    bool logged;
  };
  for (const Case& c : {Case{"one byte off", "// the runtime shiM", true}, Case{"the current one", "// the runtime shim", false}}) {
    WatchTree t;
    writeFile(t.app / "wwwroot/wasm_exec.js", c.staged);
    int port = vorn::http::testing::FreeLoopbackPort();
    Running p((t.bin / "pellix").string(), {"-addr=127.0.0.1:" + std::to_string(port)}, t.app, t.env());
    ASSERT_TRUE(p.serving(port)) << p.stderrText();
    p.stop();
    EXPECT_EQ(ReadFile(t.app / "wwwroot/wasm_exec.js"), c.staged) << c.name << ": never replaced";
    auto entries = logEntries(p.stderrText());
    const std::string line = "wwwroot/wasm_exec.js is older than the framework's runtime shim (" +
                             (t.root / "wasmruntime/wasm_exec.js").string() +
                             "), and pages refuse to start their client with it: delete it and restart to stage the current one";
    EXPECT_EQ(std::count(entries.begin(), entries.end(), line), c.logged ? 1 : 0) << c.name << "\n"
                                                                                  << p.stderrText();
    EXPECT_EQ(count(p.stderrText(), "wasm_exec.js is older"), c.logged ? 1u : 0u) << c.name;
  }
}

// A field of /proc/PID/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long statusKiB(pid_t pid, const std::string& field) {
  std::istringstream in(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers' own memory would be measured
#else
constexpr bool kSanitized = false;
#endif

// A posted body under the size limit that holds as many state entries as it can (500,000 of
// one byte) costs the server little memory while it is answered, also fifteen at once, and
// that memory is given back afterwards; a body of a realistic number of entries is answered.
TEST(PellixProgram, PostedStateEntriesCostBoundedMemory) {
  AppTree t;
  int port = vorn::http::testing::FreeLoopbackPort();
  Running p(kPellix, {"-watch=false", "-addr=127.0.0.1:" + std::to_string(port)}, t.app,
            vorn::process::Environ());
  ASSERT_TRUE(p.ready(port)) << p.stderrText();
  auto post = [&](const std::string& body) {
    vorn::http::testing::rawClient c(port);
    if (!c.send("POST /rsc HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/octet-stream\r\n"
                "Content-Length: " +
                std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body)) {
      return 0;
    }
    auto r = c.read();
    return r ? r->status : 0;
  };
  auto bodyOf = [](size_t entries) {
    vorn::rsc::Request req;
    req.Kind = "render";
    req.Name = "ServerCounter";
    req.State.assign(entries, vorn::rsc::Bytes{'1'});
    return vorn::gob::Encode(req);
  };
  EXPECT_EQ(post(bodyOf(2)), 200);
  EXPECT_EQ(post(bodyOf(2000)), 200);

  const std::string worst = bodyOf(500000);
  ASSERT_LT(worst.size(), size_t{1} << 20);
  const long base = statusKiB(p.pid, "VmRSS");
  std::vector<int> status(15);
  std::vector<std::thread> clients;
  for (size_t i = 0; i < status.size(); ++i) clients.emplace_back([&, i] { status[i] = post(worst); });
  for (auto& c : clients) c.join();
  for (int s : status) EXPECT_EQ(s, 413);
  const long peak = statusKiB(p.pid, "VmHWM");
  const long after = statusKiB(p.pid, "VmRSS");
  EXPECT_EQ(post(bodyOf(2)), 200);
  if (kSanitized) return;
  // Before, one such body took the server from 7 MB to 35-51 MB, and fifteen to 400-500 MB,
  // of which 250 MB and more stayed.
  EXPECT_LT(peak - base, 48 << 10) << "peak " << peak << " KiB from " << base << " KiB";
  EXPECT_LT(after - base, 8 << 10) << "after " << after << " KiB from " << base << " KiB";
}

}  // namespace
