#include "wasmdevserver/appbuild/saved_during_build.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "platform/process/process.hpp"
#include "wasmdevserver/watch/fingerprint.hpp"
#include "wasmdevserver/watch/touched_files.hpp"

namespace vorn::wasmdevserver::appbuild {

namespace {

bool notBefore(const timespec& t, const timespec& since) {
  return t.tv_sec > since.tv_sec || (t.tv_sec == since.tv_sec && t.tv_nsec >= since.tv_nsec);
}

// nftw takes a plain function: each thread's walk keeps its own state.
thread_local timespec walkSince;

// A saved file, known by its inode, so any spelling of its path in a dependency log matches.
struct savedFile {
  dev_t dev;
  ino_t ino;
  timespec mtime;
};
thread_local std::multimap<std::string, savedFile>* walkSaved;  // by base name

std::string baseName(const std::string& p) {
  size_t slash = p.find_last_of('/');
  return slash == std::string::npos ? p : p.substr(slash + 1);
}

// The time of saving counts, not the modification time: a file another step touched stands for
// the save it was touched for (see watch/touched_files.hpp), and a save before this step began
// is already in what the step built.
int collect(const char* path, const struct stat* st, int type, FTW*) {
  if (type != FTW_F || !watch::isWatchedFile(path)) return 0;
  const timespec saved = watch::savedTime(*st);
  if (!notBefore(saved, walkSince)) return 0;
  walkSaved->emplace(baseName(path), savedFile{st->st_dev, st->st_ino, saved});
  return 0;
}

int visit(const char* path, const struct stat* st, int type, FTW*) {
  if (type != FTW_F || !watch::isWatchedFile(path) || !notBefore(watch::savedTime(*st), walkSince)) return 0;
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  if (::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) != 0) return 0;
  struct stat after {};
  if (::lstat(path, &after) == 0) watch::noteTouched(*st, after);
  return 0;
}

}  // namespace

timespec fileClockNow() {
  // File times are stamped from the kernel's coarse clock, which may lag the fine one by a
  // tick: a save right after this call must not look older than it.
  timespec t{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &t);
  return t;
}

void touchSavedSince(const std::vector<std::string>& dirs, timespec since) {
  walkSince = since;
  for (const std::string& dir : dirs) (void)::nftw(dir.c_str(), visit, 16, FTW_PHYS);
}

Error dropOutputsOfSavedSince(const std::string& ninja, const std::string& buildDir,
                              const std::vector<std::string>& dirs, timespec since, int& removed) {
  removed = 0;
  std::multimap<std::string, savedFile> saved;
  walkSince = since;
  walkSaved = &saved;
  for (const std::string& dir : dirs) (void)::nftw(dir.c_str(), collect, 16, FTW_PHYS);
  walkSaved = nullptr;
  if (saved.empty()) return {};

  // "<output>: #deps 146, deps mtime 1797769040946386856 (VALID)", then one indented line per
  // dependency; paths relative to the tree or absolute.
  vorn::process::RunResult r = vorn::process::Output({ninja, {"-C", buildDir, "-t", "deps"}});
  if (r.error.failed()) return Error::New("reading the dependency log of " + buildDir + ": " + r.error.message());
  auto inTree = [&](const std::string& p) { return !p.empty() && p[0] == '/' ? p : buildDir + "/" + p; };
  std::map<std::string, timespec> stale;  // output -> the earliest save among its dependencies
  std::istringstream in(r.output);
  std::string output;
  for (std::string line; std::getline(in, line);) {
    if (line.empty()) continue;
    if (line[0] != ' ') {
      size_t colon = line.rfind(": #deps ");
      output = colon == std::string::npos ? "" : line.substr(0, colon);
      continue;
    }
    if (output.empty()) continue;
    std::string dep = line.substr(line.find_first_not_of(' '));
    auto [first, last] = saved.equal_range(baseName(dep));
    if (first == last) continue;
    struct stat st {};
    if (::stat(inTree(dep).c_str(), &st) != 0) continue;
    for (auto it = first; it != last; ++it) {
      if (it->second.dev != st.st_dev || it->second.ino != st.st_ino) continue;
      auto [at, fresh] = stale.emplace(output, it->second.mtime);
      if (!fresh && !notBefore(it->second.mtime, at->second)) at->second = it->second.mtime;
    }
  }
  for (const auto& [out, savedAt] : stale) {
    // Written before the save: the build tool sees it is out of date by itself.
    struct stat st {};
    std::string p = inTree(out);
    if (::lstat(p.c_str(), &st) != 0 || !notBefore(st.st_mtim, savedAt)) continue;
    if (::unlink(p.c_str()) == 0) removed++;
  }
  return {};
}

void settleSavedSince(const std::string& ninja, const std::string& buildDir, const std::vector<std::string>& dirs,
                      timespec since) {
  int removed = 0;
  if (dropOutputsOfSavedSince(ninja, buildDir, dirs, since, removed).failed()) touchSavedSince(dirs, since);
}

}  // namespace vorn::wasmdevserver::appbuild
