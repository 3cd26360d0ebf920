#include "wasmdevserver/watch/fingerprint.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include "wasmdevserver/watch/touched_files.hpp"

namespace vorn::wasmdevserver::watch {

namespace {

bool endsWith(std::string_view s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

// Unsigned arithmetic: the sum is meant to wrap, and signed overflow would be undefined.
// A time before the epoch converts modulo 2^64, which is the same wrap.
// The time of saving, not the modification time: a touch by the build is no save.
uint64_t contribution(const struct stat& st) {
  const timespec saved = savedTime(st);
  return static_cast<uint64_t>(saved.tv_sec) * 1000000000u + static_cast<uint64_t>(saved.tv_nsec) +
         static_cast<uint64_t>(st.st_size);
}

// Recursing by hand rather than with a directory iterator, because an iterator gives up at
// the first unreadable directory and the walk must go on past it.
void walk(const std::string& path, const struct stat& st, uint64_t& sum) {
  if (!S_ISDIR(st.st_mode)) {
    if (isWatchedFile(path) && !isGeneratedFile(path)) sum += contribution(st);
    return;
  }
  DIR* d = opendir(path.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    std::string child = path;
    if (child.empty() || child.back() != '/') child += '/';
    child += name;
    struct stat cst;
    if (lstat(child.c_str(), &cst) != 0) continue;  // vanished meanwhile, or no access
    walk(child, cst, sum);
  }
  closedir(d);
}

}  // namespace

bool isSourceFile(std::string_view path) { return endsWith(path, ".cpp") || endsWith(path, ".hpp"); }

bool isWatchedFile(std::string_view path) {
  if (isSourceFile(path) || endsWith(path, ".css")) return true;
  return path == "CMakeLists.txt" || endsWith(path, "/CMakeLists.txt");
}

bool isGeneratedFile(std::string_view path) { return endsWith(path, ".gen.cpp") || endsWith(path, ".gen.hpp"); }

int64_t fingerprint(const std::vector<std::string>& dirs) {
  uint64_t sum = 0;
  for (const std::string& dir : dirs) {
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0) continue;
    walk(dir, st, sum);
  }
  return static_cast<int64_t>(sum);
}

}  // namespace vorn::wasmdevserver::watch
