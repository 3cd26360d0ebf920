/*
 * Checks touchSavedSince on a small tree whose files carry hand-set modification times, then reads
 * the times back with stat, so no real build or waiting is needed.
 */
#include "wasmdevserver/saved_during_build.hpp"
#include "platform/path/testing/temp_dir.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

timespec mtimeOf(const fs::path& p) {
  // Zeroed, so a file that cannot be read yields time 0, which fails each check below.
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
  // Between the two stamps: old.cpp (1000) is skipped for its time, notes.txt (2000) only for its
  // name.
  const timespec start = {1500, 0};
  const timespec during[2] = {{2000, 0}, {2000, 0}};
  for (const char* f : {"app/sub/saved.hpp", "app/notes.txt", "app/CMakeLists.txt"}) {
    ::utimensat(AT_FDCWD, (root / f).c_str(), during, 0);
  }

  timespec before = vorn::wasmdevserver::fileClockNow();
  // The missing directory makes its walk fail; that result is dropped.
  vorn::wasmdevserver::touchSavedSince({(root / "app").string(), (root / "missing").string()}, start);

  EXPECT_TRUE(same(mtimeOf(root / "app/old.cpp"), past[0]));
  EXPECT_TRUE(same(mtimeOf(root / "app/notes.txt"), during[0])) << "not a watched file";
  for (const char* f : {"app/sub/saved.hpp", "app/CMakeLists.txt"}) {
    // A file left untouched would still read 2000, far below the clock reading taken before the
    // call.
    EXPECT_GE(mtimeOf(root / f).tv_sec, before.tv_sec) << f;
  }
  fs::remove_all(root);
}

}  // namespace
