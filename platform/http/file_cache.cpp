#include "platform/http/file_cache.hpp"

#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <unordered_map>

namespace vorn::http {

namespace {

constexpr off_t kMaxFile = 256 << 10;
constexpr size_t kMaxBytes = 4 << 20;  // per thread
constexpr size_t kMaxFiles = 256;      // per thread
// A write sets the change time to the clock at that moment (to the timer tick). A file copied
// only once its change time is this far in the past cannot change afterwards without the
// change time moving to a different value, which the next stat shows.
constexpr time_t kSettledSeconds = 2;

struct entry {
  dev_t dev;
  ino_t ino;
  off_t size;
  timespec mtime;
  timespec ctime;
  std::shared_ptr<const std::string> bytes;
};

bool same(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool matches(const entry& e, const struct stat& st) {
  return S_ISREG(st.st_mode) && e.dev == st.st_dev && e.ino == st.st_ino &&
         e.size == st.st_size && same(e.mtime, st.st_mtim) && same(e.ctime, st.st_ctim);
}

// Thread-local, so the I/O threads share no lock and no cache line for it.
struct threadCache {
  std::unordered_map<std::string, entry> files;
  size_t bytes = 0;
};

threadCache& cache() {
  thread_local threadCache c;
  return c;
}

}  // namespace

std::shared_ptr<const std::string> cachedFile(const std::string& path, const struct stat& st) {
  threadCache& c = cache();
  auto it = c.files.find(path);
  if (it == c.files.end() || !matches(it->second, st)) return nullptr;
  return it->second.bytes;
}

std::shared_ptr<const std::string> keepFile(const std::string& path, int fd, const struct stat& st) {
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxFile) return nullptr;
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return nullptr;
  if (st.st_ctim.tv_sec > now.tv_sec - kSettledSeconds) return nullptr;
  std::string bytes(static_cast<size_t>(st.st_size), '\0');
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::pread(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return nullptr;  // shorter than fstat said: changing under us
    at += static_cast<size_t>(n);
  }
  threadCache& c = cache();
  if (auto it = c.files.find(path); it != c.files.end()) {
    c.bytes -= it->second.bytes->size();
    c.files.erase(it);
  }
  if (c.files.size() >= kMaxFiles || c.bytes + bytes.size() > kMaxBytes) {
    // Bounded simply: start over rather than track recency per request.
    c.files.clear();
    c.bytes = 0;
  }
  auto held = std::make_shared<const std::string>(std::move(bytes));
  c.bytes += held->size();
  c.files.emplace(path, entry{st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim, held});
  return held;
}

}  // namespace vorn::http
