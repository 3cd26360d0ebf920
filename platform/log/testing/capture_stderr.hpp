// Test support: run code with standard error going into a temporary file, and get back what
// it wrote. The logger writes straight to file descriptor 2, so this redirects the descriptor
// itself rather than a stream. Not for use outside tests.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace vorn::log::testing {

template <class F>
std::string CaptureStderr(F body) {
  std::string path = (std::filesystem::temp_directory_path() / "vorn_stderr_XXXXXX").string();
  int fd = mkstemp(path.data());
  if (fd < 0) return {};
  int saved = dup(STDERR_FILENO);
  dup2(fd, STDERR_FILENO);
  body();
  dup2(saved, STDERR_FILENO);
  close(saved);
  std::string out;
  lseek(fd, 0, SEEK_SET);
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fd);
  unlink(path.c_str());
  return out;
}

}  // namespace vorn::log::testing
