#include "wasmdevserver/watch/fingerprint.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::wasmdevserver::watch::fingerprint;

using vorn::path::testing::TempDir;

constexpr uint64_t kSec = 1000000000;

// Writes `size` bytes and sets the modification time, so the expected sum is known exactly.
void writeFile(const std::string& p, size_t size, uint64_t mtimeNs) {
  vorn::path::testing::WriteFile(p, std::string(size, 'x'));
  struct timespec ts[2] = {{0, UTIME_OMIT},
                           {static_cast<time_t>(mtimeNs / kSec), static_cast<long>(mtimeNs % kSec)}};
  ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), ts, 0), 0) << p;
}

uint64_t lstatSum(const std::string& p) {
  struct stat st;
  EXPECT_EQ(lstat(p.c_str(), &st), 0) << p;
  return static_cast<uint64_t>(st.st_mtim.tv_sec) * kSec + static_cast<uint64_t>(st.st_mtim.tv_nsec) +
         static_cast<uint64_t>(st.st_size);
}

TEST(Fingerprint, SourceFiles) {
  struct Case {
    const char* path;
    bool source;
  };
  const Case cases[] = {
      {"a.cpp", true},
      {"app/x.hpp", true},
      {"x.go", false},
      {"x.CPP", false},
      {"x.cpp.txt", false},
      {"cpp", false},
      {"x.h", false},
      {"x.cc", false},
      {".hpp", true},
      {"x.hpp~", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::wasmdevserver::watch::isSourceFile(c.path), c.source) << c.path;
}

TEST(Fingerprint, WatchedFiles) {
  struct Case {
    const char* path;
    bool watched;
  };
  const Case cases[] = {
      {"a.cpp", true},
      {"app/x.hpp", true},
      {"css/app.css", true},
      {"x.CSS", false},
      {"app.css.map", false},
      {"CMakeLists.txt", true},
      {"app/CMakeLists.txt", true},
      {"app/cmakelists.txt", false},
      {"app/MyCMakeLists.txt", false},
      {"CMakeLists.txt~", false},
      {"app/notes.txt", false},
      {"x.go", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::wasmdevserver::watch::isWatchedFile(c.path), c.watched) << c.path;
}

TEST(Fingerprint, GeneratedFilesAreLeftOut) {
  struct Case {
    const char* path;
    bool generated;
  };
  const Case cases[] = {
      {"app/routes.gen.cpp", true},
      {"app/server.gen.cpp", true},
      {"app/x.gen.hpp", true},
      {"app/gen.cpp", false},
      {"app/regen.cpp", false},
      {"app/routes.gen.cpp.tmp", false},
      {"app/pages.cpp", false},
  };
  for (const Case& c : cases) EXPECT_EQ(vorn::wasmdevserver::watch::isGeneratedFile(c.path), c.generated) << c.path;
}

TEST(Fingerprint, SumsSourceFilesUnderEveryDirectory) {
  TempDir t;
  writeFile(t.at("app/a.cpp"), 3, 1000 * kSec + 5);
  writeFile(t.at("app/sub/deep/b.hpp"), 0, 2000 * kSec + 7);
  writeFile(t.at("app/c.go"), 10, 3000 * kSec);          // not a source file
  writeFile(t.at("app/d.CPP"), 10, 3000 * kSec);         // case matters
  writeFile(t.at("app/dir.cpp/e.cpp"), 4, 4000 * kSec);  // a directory's name is not a file
  writeFile(t.at("css/app.css"), 10, 3000 * kSec);
  writeFile(t.at("css/notes.txt"), 10, 3000 * kSec);  // neither source, stylesheet nor build file
  writeFile(t.at("app/CMakeLists.txt"), 2, 8000 * kSec);
  writeFile(t.at("vdom/v.hpp"), 1, 5000 * kSec + 999999999);
  writeFile(t.at("outside/o.cpp"), 1, 6000 * kSec);
  writeFile(t.at("app/routes.gen.cpp"), 9, 7000 * kSec);  // the code generator's: left out
  // A link counts with its own attributes, and a link to a directory is not walked.
  ASSERT_EQ(symlink("a.cpp", t.at("app/link.cpp").c_str()), 0);
  ASSERT_EQ(symlink(t.at("outside").c_str(), t.at("app/outside.cpp").c_str()), 0);
  ASSERT_EQ(symlink(t.at("outside").c_str(), t.at("app/outside").c_str()), 0);

  uint64_t app = (1000 * kSec + 5 + 3) + (2000 * kSec + 7) + (4000 * kSec + 4) + (8000 * kSec + 2) +
                 lstatSum(t.at("app/link.cpp")) + lstatSum(t.at("app/outside.cpp"));
  uint64_t css = 3000 * kSec + 10;
  uint64_t vdom = 5000 * kSec + 999999999 + 1;
  struct Case {
    std::vector<std::string> dirs;
    uint64_t want;
  };
  const Case cases[] = {
      {{}, 0},
      {{t.at("app")}, app},
      {{t.at("app/")}, app},
      {{t.at("vdom"), t.at("app")}, app + vdom},
      {{t.at("app"), t.at("missing"), t.at("css"), t.at("vdom")}, app + css + vdom},
      // A root that is itself a source file counts; a directory given twice counts twice.
      {{t.at("app/a.cpp")}, 1000 * kSec + 8},
      {{t.at("vdom"), t.at("vdom")}, 2 * vdom},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fingerprint(c.dirs), static_cast<int64_t>(c.want)) << ::testing::PrintToString(c.dirs);
  }
}

TEST(Fingerprint, FollowsChanges) {
  TempDir t;
  writeFile(t.at("app/a.cpp"), 3, 1000 * kSec);
  writeFile(t.at("app/b.cpp"), 3, 2000 * kSec);
  writeFile(t.at("css/app.css"), 3, 2000 * kSec);
  writeFile(t.at("css/notes.txt"), 3, 2000 * kSec);
  fs::create_directories(t.at("vdom"));
  std::vector<std::string> dirs = {t.at("app"), t.at("css"), t.at("vdom")};
  const int64_t before = fingerprint(dirs);

  // Same size and time: unnoticed. Moved between watched places: unnoticed.
  writeFile(t.at("app/a.cpp"), 3, 1000 * kSec);
  EXPECT_EQ(fingerprint(dirs), before);
  fs::rename(t.at("app/a.cpp"), t.at("vdom/a.cpp"));
  EXPECT_EQ(fingerprint(dirs), before);
  // A change to a file that is not watched: unnoticed.
  writeFile(t.at("css/notes.txt"), 30, 9000 * kSec);
  EXPECT_EQ(fingerprint(dirs), before);
  // The stylesheet and a new build file are watched.
  writeFile(t.at("css/app.css"), 3, 2000 * kSec + 5);
  EXPECT_EQ(fingerprint(dirs), before + 5);
  writeFile(t.at("css/app.css"), 3, 2000 * kSec);
  writeFile(t.at("app/CMakeLists.txt"), 0, 1 * kSec);
  EXPECT_EQ(fingerprint(dirs), before + static_cast<int64_t>(kSec));
  fs::remove(t.at("app/CMakeLists.txt"));

  writeFile(t.at("vdom/a.cpp"), 3, 1000 * kSec + 1);
  EXPECT_EQ(fingerprint(dirs), before + 1);
  writeFile(t.at("vdom/a.cpp"), 5, 1000 * kSec + 1);
  EXPECT_EQ(fingerprint(dirs), before + 3);
  fs::remove(t.at("app/b.cpp"));
  EXPECT_EQ(fingerprint(dirs), before + 3 - static_cast<int64_t>(2000 * kSec + 3));
  writeFile(t.at("app/new.hpp"), 0, 7 * kSec);
  EXPECT_EQ(fingerprint(dirs), before + 3 - static_cast<int64_t>(2000 * kSec + 3) +
                                   static_cast<int64_t>(7 * kSec));
}

TEST(Fingerprint, WrapsAroundInsteadOfOverflowing) {
  // Two files dated around the year 2160: their sum passes the largest signed 64-bit value.
  TempDir t;
  const uint64_t late = 6000000000 * kSec + 7;
  writeFile(t.at("app/a.cpp"), 1, late);
  writeFile(t.at("app/b.cpp"), 2, late);
  const uint64_t sum = 2 * late + 3;
  ASSERT_GT(sum, static_cast<uint64_t>(INT64_MAX));
  EXPECT_EQ(fingerprint({t.at("app")}), static_cast<int64_t>(sum));
  EXPECT_LT(fingerprint({t.at("app")}), 0);

  // Before the epoch counts negative.
  writeFile(t.at("old/o.cpp"), 0, 0);
  struct timespec ts[2] = {{0, UTIME_OMIT}, {-10, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, t.at("old/o.cpp").c_str(), ts, 0), 0);
  EXPECT_EQ(fingerprint({t.at("old")}), -10 * static_cast<int64_t>(kSec));
}

// Creates `levels` nested directories of 200-character names below `base` (a path too long to
// name in one system call past ~20 levels), with a source file at the bottom.
void makeDeepTree(const std::string& base, int levels) {
  int fd = open(base.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  std::string name(200, 'd');
  for (int i = 0; i < levels; i++) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    int next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    ASSERT_GE(next, 0);
    fd = next;
  }
  int f = openat(fd, "bottom.cpp", O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(f, 0);
  close(f);
  close(fd);
}

// Removes a tree whose paths may be too long for path-based calls.
void removeTree(int parent, const char* name) {
  int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
  if (fd < 0) {
    unlinkat(parent, name, 0);
    return;
  }
  DIR* d = fdopendir(fd);
  std::vector<std::string> names;
  while (struct dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(n);
  }
  for (const std::string& n : names) removeTree(dirfd(d), n.c_str());
  closedir(d);
  unlinkat(parent, name, AT_REMOVEDIR);
}

TEST(Fingerprint, WalkGoesOnPastErrors) {
  TempDir t;
  writeFile(t.at("app/a.cpp"), 1, 10 * kSec);
  writeFile(t.at("app/z.cpp"), 2, 20 * kSec);
  makeDeepTree(t.at("app"), 24);
  // Entries deep down cannot be named, so they are skipped; everything else still counts,
  // including files the walk reaches after the failure.
  EXPECT_EQ(fingerprint({t.at("app"), t.at("nope"), t.at("app/z.cpp")}),
            static_cast<int64_t>(10 * kSec + 1 + 2 * (20 * kSec + 2)));
  int fd = open(t.at("app").c_str(), O_RDONLY | O_DIRECTORY);
  removeTree(fd, std::string(200, 'd').c_str());
  close(fd);
}

}  // namespace
