// Whole-file reads and writes for tests that work on real files.
//
//   WriteFile(tmp.path / "css/app.css", "@import \"tailwindcss\";\n");   // makes css/ too
//   EXPECT_EQ(ReadFile(tmp.path / "out.css"), want);
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace vorn::path::testing {

// The file's bytes; empty when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the file with `text`, making its folder first when it is missing.
inline void WriteFile(const std::filesystem::path& p, const std::string& text) {
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

}  // namespace vorn::path::testing
