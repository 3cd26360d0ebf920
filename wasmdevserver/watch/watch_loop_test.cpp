// The watch loop against a real hub: a browser connected over a real socket receives what each
// poll broadcasts, and the log lines are read back from standard error.
#include "wasmdevserver/watch/watch_loop.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/log/testing/capture_stderr.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/testing/eventually.hpp"
#include "wasmdevserver/full_stack_build.hpp"
#include "wasmdevserver/testing/ws_client.hpp"

namespace vorn::wasmdevserver::watch {
namespace {

namespace fs = std::filesystem;
using livereload::hub;
using livereload::newHub;
using testing::wsClient;
using vorn::process::testing::Eventually;

using vorn::path::testing::TempDir;

// Writes the file with an explicit modification time, so every save is a distinct change
// however coarse the file system's clock.
void save(const std::string& p, const std::string& content, int64_t mtimeSec) {
  vorn::path::testing::WriteFile(p, content);
  struct timespec ts[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(mtimeSec), 0}};
  utimensat(AT_FDCWD, p.c_str(), ts, 0);
}

// A hub behind the real endpoint, with one browser connected to it.
struct Browser {
  std::shared_ptr<hub> h = newHub();
  std::unique_ptr<vorn::http::Server> server;
  std::unique_ptr<wsClient> client;

  Browser() {
    auto router = std::make_shared<vorn::http::Router>();
    router->handle("/livereload", [h = h](vorn::http::ResponseWriter& w,
                                          const vorn::http::Request& r) { h->serveWS(w, r); });
    server = vorn::http::testing::StartOnLoopback(router);
    client = wsClient::dial(server->port());
    if (!client || !client->send(testing::upgradeRequest(server->port()))) {
      ADD_FAILURE() << "cannot connect";
      return;
    }
    EXPECT_EQ(client->readHead().rfind("HTTP/1.1 101 ", 0), 0u);
    EXPECT_TRUE(Eventually([&] { return h->clientCount() == 1; }));
  }
  std::string next() {
    auto f = client->readFrame();
    return f ? f->payload : "<end of stream>";
  }
};

// Runs `body` with standard error going into a file, and returns the lines written, each
// without its date-time prefix.
template <class F>
std::vector<std::string> logLines(F body) {
  std::string out = vorn::log::testing::CaptureStderr(body);
  // "2026/12/20 03:43:43 " starts each entry; an entry may span lines.
  static const std::regex prefix(R"(^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d )");
  std::vector<std::string> entries;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (std::regex_search(line, prefix)) {
      entries.push_back(line.substr(20) + "\n");
    } else if (!entries.empty()) {
      entries.back() += line + "\n";
    }
  }
  return entries;
}

TEST(WatchLoop, ChangeRebuildsAndTellsTheBrowsers) {
  TempDir t;
  save(t.at("app/page.cpp"), "a", 1000);
  save(t.at("css/app.css"), "a", 1000);
  save(t.at("css/notes.txt"), "a", 1000);
  Browser b;

  struct Outcome {
    std::string output;
    std::string error;  // "" for success
  };
  auto outcomes = std::make_shared<std::vector<Outcome>>();
  auto builds = std::make_shared<int>(0);
  Config cfg;
  cfg.WatchDirs = {t.at("app"), t.at("css"), t.at("missing")};
  cfg.Build = [outcomes, builds]() -> BuildResult {
    Outcome o = (*outcomes)[static_cast<size_t>((*builds)++)];
    return {o.output, o.error.empty() ? vorn::Error() : vorn::Error::New(o.error)};
  };
  watcher w(cfg, b.h);

  // Nothing changed, or only a file that is not watched: no build, nothing sent.
  EXPECT_FALSE(w.poll());
  save(t.at("css/notes.txt"), "changed", 2000);
  EXPECT_FALSE(w.poll());
  EXPECT_EQ(*builds, 0);

  // A failed build: building, then the error with the output as a JSON string; it stays
  // stored for browsers that connect later.
  outcomes->push_back({"app/page.cpp:3: error: \"x\" <undeclared>\n", "exit status 2"});
  save(t.at("app/page.cpp"), "b", 2000);
  std::vector<std::string> log = logLines([&] { EXPECT_TRUE(w.poll()); });
  EXPECT_EQ(*builds, 1);
  EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
  const std::string error =
      "{\"type\":\"error\",\"msg\":\"app/page.cpp:3: error: \\\"x\\\" \\u003cundeclared\\u003e\\n\"}";
  EXPECT_EQ(b.next(), error);
  EXPECT_EQ(b.h->errorMessage(), error);
  EXPECT_EQ(log, (std::vector<std::string>{
                     "change detected, rebuilding\xe2\x80\xa6\n",
                     "build failed: exit status 2\napp/page.cpp:3: error: \"x\" <undeclared>\n"}));

  // No new change after a failure: no retry.
  EXPECT_FALSE(w.poll());
  EXPECT_EQ(*builds, 1);

  // A good build: building, reload, and the stored error is gone.
  outcomes->push_back({"ninja: no work to do.\n", ""});
  save(t.at("app/new.hpp"), "", 3000);
  log = logLines([&] { EXPECT_TRUE(w.poll()); });
  EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
  EXPECT_EQ(b.next(), "{\"type\":\"reload\"}");
  EXPECT_EQ(b.h->errorMessage(), "");
  EXPECT_EQ(log, (std::vector<std::string>{"change detected, rebuilding\xe2\x80\xa6\n",
                                           "rebuild ok \xe2\x80\x94 reloading clients\n"}));

  // An empty failed build's output is an empty JSON string.
  outcomes->push_back({"", "exec: \"cmake\": executable file not found in $PATH"});
  fs::remove(t.at("app/new.hpp"));
  EXPECT_TRUE(w.poll());
  EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
  EXPECT_EQ(b.next(), "{\"type\":\"error\",\"msg\":\"\"}");
  EXPECT_EQ(*builds, 3);

  // The entry stylesheet and a build file are watched too: each save is one build.
  outcomes->push_back({"", ""});
  outcomes->push_back({"", ""});
  save(t.at("css/app.css"), "restyled", 4000);
  EXPECT_TRUE(w.poll());
  save(t.at("app/CMakeLists.txt"), "add_library(x)", 4000);
  EXPECT_TRUE(w.poll());
  EXPECT_FALSE(w.poll());
  EXPECT_EQ(*builds, 5);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
    EXPECT_EQ(b.next(), "{\"type\":\"reload\"}");
  }
}

TEST(WatchLoop, SaveDuringBuildGivesExactlyOneMoreBuild) {
  // The first build rewrites a watched file, as a build step may: seen by the next poll, one
  // build more. The code generator's own files are the build's doing and no save (see
  // isGeneratedFile): rewritten by the build (a new page adds a route), no build more.
  struct Case {
    const char* rewritten;
    int builds;
  };
  for (const Case& c : {Case{"app/data.hpp", 2}, Case{"app/routes.gen.cpp", 1}}) {
    TempDir t;
    save(t.at("app/page.cpp"), "a", 1000);
    Browser b;
    auto builds = std::make_shared<int>(0);
    Config cfg;
    cfg.WatchDirs = {t.at("app")};
    std::string rewritten = t.at(c.rewritten);
    cfg.Build = [builds, rewritten]() -> BuildResult {
      if ((*builds)++ == 0) save(rewritten, "// written by the build", 5000);
      return {};
    };
    watcher w(cfg, b.h);

    save(t.at("app/page.cpp"), "b", 2000);
    EXPECT_TRUE(w.poll()) << c.rewritten;
    EXPECT_EQ(w.poll(), c.builds == 2) << c.rewritten << ": sees what the build wrote";
    EXPECT_FALSE(w.poll()) << c.rewritten;
    EXPECT_FALSE(w.poll()) << c.rewritten;
    EXPECT_EQ(*builds, c.builds) << c.rewritten;
    for (int i = 0; i < c.builds; i++) {
      EXPECT_EQ(b.next(), "{\"type\":\"building\"}") << c.rewritten;
      EXPECT_EQ(b.next(), "{\"type\":\"reload\"}") << c.rewritten;
    }
  }
}

// A server part that ends when the test says so.
class serverPart : public FullStackBuild {
 public:
  serverPart(std::shared_ptr<std::optional<BuildResult>> result, std::shared_ptr<std::function<void()>> wake,
             std::string program = "")
      : result_(std::move(result)), wake_(std::move(wake)), program_(std::move(program)) {}
  std::string note() const override { return ""; }
  std::string serverProgram() const override { return program_; }
  BuildResult finish() override {
    ADD_FAILURE() << "the watch task waited for the server part";
    return BuildResult{};
  }
  std::optional<BuildResult> serverEnded() override { return std::exchange(*result_, std::nullopt); }
  void onServerEnd(std::function<void()> f) override { *wake_ = std::move(f); }
  void publish() override {}

 private:
  std::shared_ptr<std::optional<BuildResult>> result_;
  std::shared_ptr<std::function<void()>> wake_;
  std::string program_;
};

TEST(WatchLoop, TheNextBuildDoesNotWaitForTheServerPart) {
  TempDir t;
  save(t.at("app/page.cpp"), "a", 1000);
  Browser b;
  auto builds = std::make_shared<int>(0);
  auto serverResult = std::make_shared<std::optional<BuildResult>>();
  auto wake = std::make_shared<std::function<void()>>();
  Config cfg;
  cfg.WatchDirs = {t.at("app")};
  cfg.Build = [builds] {
    (*builds)++;
    return BuildResult{};
  };
  // The server part of the first build is still compiling until the test says it ended.
  cfg.FullStack = std::make_shared<serverPart>(serverResult, wake);
  {
    watcher w(cfg, b.h);
    ASSERT_TRUE(static_cast<bool>(*wake)) << "the watch task asks to be woken";
    for (int64_t sec : {2000, 3000}) {
      save(t.at("app/page.cpp"), std::to_string(sec), sec);
      EXPECT_TRUE(w.poll());
      EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
      EXPECT_EQ(b.next(), "{\"type\":\"reload\"}");
    }
    EXPECT_EQ(*builds, 2);

    // The server part ends, failed: the next poll reports it like any failed build.
    *serverResult = BuildResult{"server.cpp:9:9: error: server side\n", vorn::Error::New("exit status 1")};
    (*wake)();
    std::vector<std::string> log = logLines([&] { EXPECT_FALSE(w.poll()); });
    EXPECT_EQ(log, std::vector<std::string>{"build failed: exit status 1\nserver.cpp:9:9: error: server side\n"});
    EXPECT_EQ(b.next(), "{\"type\":\"error\",\"msg\":\"server.cpp:9:9: error: server side\\n\"}");
    EXPECT_EQ(*builds, 2);
  }
  EXPECT_FALSE(static_cast<bool>(*wake)) << "a watcher gone wakes nothing";
}

// With a server program in the build, the browsers are told once both parts are ready: the
// reload after a good server part, the error alone after a failed one.
TEST(WatchLoop, TheBrowsersAreToldOnceTheServerPartEnded) {
  TempDir t;
  save(t.at("app/page.cpp"), "a", 1000);
  Browser b;
  auto serverResult = std::make_shared<std::optional<BuildResult>>();
  auto wake = std::make_shared<std::function<void()>>();
  Config cfg;
  cfg.WatchDirs = {t.at("app")};
  cfg.Build = [] { return BuildResult{}; };
  cfg.FullStack = std::make_shared<serverPart>(serverResult, wake, t.at("bin/server"));
  watcher w(cfg, b.h);
  struct Case {
    BuildResult server;
    std::vector<std::string> log;
    std::string message;
  } cases[] = {
      {BuildResult{}, {"change detected, rebuilding…\n", "rebuild ok — reloading clients\n"}, "{\"type\":\"reload\"}"},
      {BuildResult{"api.cpp:1:1: error: server only\n", vorn::Error::New("exit status 1")},
       {"change detected, rebuilding…\n", "build failed: exit status 1\napi.cpp:1:1: error: server only\n"},
       "{\"type\":\"error\",\"msg\":\"api.cpp:1:1: error: server only\\n\"}"},
  };
  int64_t sec = 2000;
  for (const Case& c : cases) {
    std::vector<std::string> log = logLines([&] {
      save(t.at("app/page.cpp"), std::to_string(sec), sec);
      sec += 1000;
      EXPECT_TRUE(w.poll());
      EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
      // The client part is done; the server part still runs: nothing more yet.
      EXPECT_FALSE(w.poll());
      *serverResult = c.server;
      EXPECT_FALSE(w.poll());
    });
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(b.next(), c.message);
  }
}

TEST(WatchLoop, WithoutBuildOnlyBuildingIsSent) {
  TempDir t;
  save(t.at("app/page.cpp"), "a", 1000);
  Browser b;
  Config cfg;
  cfg.WatchDirs = {t.at("app")};
  watcher w(cfg, b.h);
  save(t.at("app/page.cpp"), "b", 2000);
  EXPECT_TRUE(w.poll());
  save(t.at("app/page.cpp"), "c", 3000);
  EXPECT_TRUE(w.poll());
  EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
  EXPECT_EQ(b.next(), "{\"type\":\"building\"}");
  b.client->shutdownWrite();
  EXPECT_TRUE(Eventually([&] { return b.h->clientCount() == 0; }));
}

TEST(WatchLoop, PollsOnItsOwn) {
  // The loop never returns and outlives this test: it shares nothing with it but the hub.
  // Once the folder is gone it sees one more change and then a steady, empty tree.
  TempDir t;
  save(t.at("app/page.cpp"), "a", 1000);
  Browser b;
  Config cfg;
  cfg.WatchDirs = {t.at("app")};
  cfg.Build = [] { return BuildResult{}; };
  std::thread(watchLoop, cfg, b.h).detach();

  // The loop takes its first fingerprint when it starts, so keep saving until it reports.
  std::atomic<bool> seen{false};
  std::thread saver([&] {
    for (int64_t sec = 2000; !seen; sec++) {
      save(t.at("app/page.cpp"), "b", sec);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  std::string first = b.next();
  seen = true;
  saver.join();
  EXPECT_EQ(first, "{\"type\":\"building\"}");
  EXPECT_EQ(b.next(), "{\"type\":\"reload\"}");
}

}  // namespace
}  // namespace vorn::wasmdevserver::watch
