#include "wasmdevserver/saved_during_build.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>

#include "wasmdevserver/fingerprint.hpp"

namespace vorn::wasmdevserver {

namespace {

// nftw takes a plain function; one walk runs at a time (the watch task's).
thread_local timespec walkSince;

bool notBefore(const timespec& t, const timespec& since) {
  return t.tv_sec > since.tv_sec || (t.tv_sec == since.tv_sec && t.tv_nsec >= since.tv_nsec);
}

int visit(const char* path, const struct stat* st, int type, FTW*) {
  if (type != FTW_F || !isWatchedFile(path) || !notBefore(st->st_mtim, walkSince)) return 0;
  const timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
  (void)::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW);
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

}  // namespace vorn::wasmdevserver
