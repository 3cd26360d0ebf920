// treeEvents on a real directory tree. A wait that returns true was ended by the change (the
// bounds are far longer than any wake-up takes); one that returns false ran out its time.
#include "wasmdevserver/watch/tree_events.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace vorn::wasmdevserver::watch {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

using vorn::path::testing::TempDir;

void write(const std::string& p, const std::string& content) { vorn::path::testing::WriteFile(p, content); }

constexpr milliseconds longWait{10000};
constexpr milliseconds shortWait{150};

TEST(TreeEvents, WakesForWatchedFilesOnly) {
  TempDir t;
  write(t.at("app/page.cpp"), "a");
  write(t.at("app/deep/sub/x.hpp"), "a");
  write(t.at("css/app.css"), "a");
  treeEvents ev({t.at("app"), t.at("css"), t.at("missing")});
  ASSERT_TRUE(ev.active()) << "inotify is expected on Linux";
  EXPECT_FALSE(ev.wait(shortWait)) << "nothing changed";

  struct Case {
    const char* what;
    std::function<void()> change;
    bool wakes;
  };
  const Case cases[] = {
      {"a page source written", [&] { write(t.at("app/page.cpp"), "b"); }, true},
      {"a header deep in the tree", [&] { write(t.at("app/deep/sub/x.hpp"), "b"); }, true},
      {"the stylesheet", [&] { write(t.at("css/app.css"), "b"); }, true},
      {"a build file", [&] { write(t.at("app/CMakeLists.txt"), "b"); }, true},
      {"a file the fingerprint ignores", [&] { write(t.at("app/notes.txt"), "b"); }, false},
      {"an editor's temporary file", [&] { write(t.at("app/page.cpp.saving"), "c"); }, false},
      {"the code generator's route table", [&] { write(t.at("app/routes.gen.cpp"), "r"); }, false},
      {"saved in one rename", [&] { fs::rename(t.at("app/page.cpp.saving"), t.at("app/page.cpp")); }, true},
      {"a source deleted", [&] { fs::remove(t.at("app/deep/sub/x.hpp")); }, true},
      {"a new directory", [&] { fs::create_directories(t.at("app/fresh")); }, true},
      // Watched from the moment it appeared.
      {"a source in the new directory", [&] { write(t.at("app/fresh/new.cpp"), "n"); }, true},
      {"a tree moved in", [&] {
         write(t.at("elsewhere/moved/m.cpp"), "m");
         fs::rename(t.at("elsewhere/moved"), t.at("app/moved"));
       },
       true},
      {"a source in the moved tree", [&] { write(t.at("app/moved/m.cpp"), "mm"); }, true},
      {"outside the watched trees", [&] { write(t.at("elsewhere/o.cpp"), "o"); }, false},
  };
  for (const Case& c : cases) {
    c.change();
    EXPECT_EQ(ev.wait(c.wakes ? longWait : shortWait), c.wakes) << c.what;
    // Whatever else the change queued is read here, so each case starts from a quiet tree.
    while (ev.wait(milliseconds(50))) {
    }
  }
}

TEST(TreeEvents, ChangeBeforeTheWaitIsKept) {
  TempDir t;
  write(t.at("app/page.cpp"), "a");
  treeEvents ev({t.at("app")});
  write(t.at("app/page.cpp"), "b");
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_TRUE(ev.wait(longWait));
  EXPECT_FALSE(ev.wait(shortWait)) << "one change, one wake-up";
}

TEST(TreeEvents, AWakeEndsOneWait) {
  TempDir t;
  treeEvents ev({t.at("app")});
  // Before the wait, twice: kept, and one wait ends.
  ev.wake();
  ev.wake();
  EXPECT_TRUE(ev.wait(longWait));
  EXPECT_FALSE(ev.wait(shortWait)) << "several wakes, one wait";
  // From another thread during the wait.
  std::thread other([&] {
    std::this_thread::sleep_for(milliseconds(50));
    ev.wake();
  });
  EXPECT_TRUE(ev.wait(longWait));
  other.join();
}

// With a quiet time, saves a few milliseconds apart end one wait, after the last of them; a
// wake meanwhile is kept for the next wait. (The 5 ms gaps are far inside the 200 ms quiet.)
TEST(TreeEvents, SavesCloseTogetherEndOneWait) {
  TempDir t;
  for (const char* f : {"app/a.cpp", "app/b.cpp", "app/c.hpp"}) write(t.at(f), "a");
  treeEvents ev({t.at("app")});
  std::thread saver([&] {
    for (const char* f : {"app/a.cpp", "app/b.cpp", "app/c.hpp"}) {
      write(t.at(f), "b");
      if (std::string(f) == "app/b.cpp") ev.wake();
      std::this_thread::sleep_for(milliseconds(5));
    }
  });
  EXPECT_TRUE(ev.wait(longWait, milliseconds(200)));
  saver.join();
  EXPECT_TRUE(ev.wait(shortWait)) << "the wake is kept";
  EXPECT_FALSE(ev.wait(shortWait)) << "all three saves ended the one wait";
}

TEST(TreeEvents, WithoutTreesWaitsOutTheTime) {
  treeEvents ev({});
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(ev.wait(shortWait));
  EXPECT_GE(std::chrono::steady_clock::now() - start, shortWait);
}

}  // namespace
}  // namespace vorn::wasmdevserver::watch
