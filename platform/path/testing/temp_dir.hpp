// A temporary folder for tests that work on real files: made fresh under the system's
// temporary folder, removed with everything in it when the object goes.
//
//   vorn::path::testing::TempDir tmp;
//   std::ofstream(tmp.at("a/b.txt")) << "x";   // after creating tmp.path / "a"
#pragma once

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace vorn::path::testing {

struct TempDir {
  std::filesystem::path path;

  // `prefix` starts the folder's name, so a folder left behind by a crash says who made it.
  explicit TempDir(const std::string& prefix = "vorn-test") {
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path = tmpl;
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // `rel` inside the folder.
  std::string at(const std::string& rel) const { return (path / rel).string(); }
};

}  // namespace vorn::path::testing
