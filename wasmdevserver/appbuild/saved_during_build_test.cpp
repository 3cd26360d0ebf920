#include "wasmdevserver/appbuild/saved_during_build.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "wasmdevserver/watch/fingerprint.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

timespec mtimeOf(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mtim;
}

bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

TEST(SavedDuringBuild, OnlyWatchedFilesModifiedSinceTheStartGetANewTime) {
  vorn::path::testing::TempDir tmp("vorn_saved");
  const fs::path root = tmp.path;
  fs::create_directories(root / "app/sub");
  for (const char* f : {"app/old.cpp", "app/sub/saved.hpp", "app/notes.txt", "app/CMakeLists.txt"}) {
    std::ofstream(root / f) << "x";
  }
  // "old.cpp" was saved before the build started; the others during it.
  const timespec past[2] = {{1000, 0}, {1000, 0}};
  ::utimensat(AT_FDCWD, (root / "app/old.cpp").c_str(), past, 0);
  const timespec start = {1500, 0};
  const timespec during[2] = {{2000, 0}, {2000, 0}};
  for (const char* f : {"app/sub/saved.hpp", "app/notes.txt", "app/CMakeLists.txt"}) {
    ::utimensat(AT_FDCWD, (root / f).c_str(), during, 0);
  }

  timespec before = vorn::wasmdevserver::appbuild::fileClockNow();
  vorn::wasmdevserver::appbuild::touchSavedSince({(root / "app").string(), (root / "missing").string()}, start);

  EXPECT_TRUE(same(mtimeOf(root / "app/old.cpp"), past[0]));
  EXPECT_TRUE(same(mtimeOf(root / "app/notes.txt"), during[0])) << "not a watched file";
  for (const char* f : {"app/sub/saved.hpp", "app/CMakeLists.txt"}) {
    EXPECT_GE(mtimeOf(root / f).tv_sec, before.tv_sec) << f;
  }
  fs::remove_all(root);
}

// A touch is the build's, not a save: the fingerprint does not move for it, and a step that
// began after the save it stands for (but before the touch) does not touch the file again.
TEST(SavedDuringBuild, ATouchIsNoSave) {
  vorn::path::testing::TempDir tmp("vorn_touch");
  const fs::path app = tmp.path / "app";
  fs::create_directories(app);
  std::ofstream(app / "page.cpp") << "x";
  const timespec saved[2] = {{2000, 0}, {2000, 0}};
  ::utimensat(AT_FDCWD, (app / "page.cpp").c_str(), saved, 0);
  const std::vector<std::string> dirs = {app.string()};
  const int64_t before = vorn::wasmdevserver::watch::fingerprint(dirs);

  // A step that began before the save: the file is touched.
  vorn::wasmdevserver::appbuild::touchSavedSince(dirs, {1500, 0});
  const timespec touched = mtimeOf(app / "page.cpp");
  EXPECT_FALSE(same(touched, saved[0]));
  EXPECT_EQ(vorn::wasmdevserver::watch::fingerprint(dirs), before) << "a touch is no change";
  // A step that began after the save: nothing to do, however late the touch came.
  vorn::wasmdevserver::appbuild::touchSavedSince(dirs, {2500, 0});
  EXPECT_TRUE(same(mtimeOf(app / "page.cpp"), touched));
  // Another step that began before the save touches it again, still no change.
  vorn::wasmdevserver::appbuild::touchSavedSince(dirs, {1500, 0});
  EXPECT_EQ(vorn::wasmdevserver::watch::fingerprint(dirs), before);

  // A real save after the touch is a change, and counts as a save from then on.
  std::ofstream(app / "page.cpp") << "xy";
  const timespec later[2] = {{3000, 0}, {3000, 0}};
  ::utimensat(AT_FDCWD, (app / "page.cpp").c_str(), later, 0);
  EXPECT_NE(vorn::wasmdevserver::watch::fingerprint(dirs), before);
  vorn::wasmdevserver::appbuild::touchSavedSince(dirs, {2500, 0});
  EXPECT_FALSE(same(mtimeOf(app / "page.cpp"), later[0]));
}

void setMtime(const fs::path& p, time_t sec) {
  const timespec t[2] = {{sec, 0}, {sec, 0}};
  ::utimensat(AT_FDCWD, p.c_str(), t, 0);
}

TEST(SavedDuringBuild, OnlyTheTreesOutputsBuiltFromTheOldContentAreRemoved) {
  vorn::path::testing::TempDir tmp("vorn_stale");
  const fs::path root = tmp.path;
  fs::create_directories(root / "src");
  fs::create_directories(root / "tree");
  for (const char* f : {"src/a.cpp", "src/b.cpp", "src/c.cpp", "src/shared.hpp", "src/c.hpp"}) std::ofstream(root / f) << f;
  // A real Ninja tree whose compile step records header dependencies, as the compilers do:
  // a.o reads shared.hpp, c.o reads c.hpp, b.o neither.
  std::ofstream(root / "tree/build.ninja")
      << "rule cc\n"
      << "  command = cat $in $hdr > $out && echo \"$out: $in $hdr\" > $out.d\n"
      << "  depfile = $out.d\n"
      << "  deps = gcc\n"
      << "build a.o: cc ../src/a.cpp\n  hdr = " << (root / "src/shared.hpp").string() << "\n"
      << "build b.o: cc ../src/b.cpp\n  hdr =\n"
      << "build c.o: cc ../src/c.cpp\n  hdr = ../src/c.hpp\n";
  auto ninja = [&] { return std::system(("ninja -C " + (root / "tree").string() + " >/dev/null").c_str()); };
  ASSERT_EQ(ninja(), 0);

  // The step started at 1500; shared.hpp and c.hpp were saved during it, at 2000. a.o was
  // written after that save (so it may hold the old header); c.o before it.
  for (const char* f : {"src/a.cpp", "src/b.cpp", "src/c.cpp"}) setMtime(root / f, 1000);
  for (const char* f : {"src/shared.hpp", "src/c.hpp"}) setMtime(root / f, 2000);
  setMtime(root / "tree/a.o", 2100);
  setMtime(root / "tree/b.o", 2100);
  setMtime(root / "tree/c.o", 1900);
  int removed = -1;
  vorn::Error err = vorn::wasmdevserver::appbuild::dropOutputsOfSavedSince("ninja", (root / "tree").string(),
                                                                           {(root / "src").string()}, {1500, 0}, removed);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(removed, 1);
  EXPECT_FALSE(fs::exists(root / "tree/a.o"));
  EXPECT_TRUE(fs::exists(root / "tree/b.o"));
  EXPECT_TRUE(fs::exists(root / "tree/c.o")) << "older than the save: the build tool sees that itself";
  EXPECT_TRUE(same(mtimeOf(root / "src/shared.hpp"), timespec{2000, 0})) << "the sources are left alone";
  ASSERT_EQ(ninja(), 0);
  EXPECT_TRUE(fs::exists(root / "tree/a.o"));

  // Nothing saved since: nothing is run or removed. Not a Ninja tree: an error, and the touch
  // is left to do (settleSavedSince).
  EXPECT_TRUE(vorn::wasmdevserver::appbuild::dropOutputsOfSavedSince("ninja", (root / "tree").string(), {(root / "src").string()},
                                                                     {3000, 0}, removed)
                  .ok());
  EXPECT_EQ(removed, 0);
  EXPECT_FALSE(
      vorn::wasmdevserver::appbuild::dropOutputsOfSavedSince("ninja", (root / "src").string(), {(root / "src").string()},
                                                             {1500, 0}, removed)
          .ok());
  vorn::wasmdevserver::appbuild::settleSavedSince("ninja", (root / "src").string(), {(root / "src").string()}, {1500, 0});
  EXPECT_GT(mtimeOf(root / "src/shared.hpp").tv_sec, 2000);
}

}  // namespace
