#include "wasmdevserver/watch/tree_events.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "wasmdevserver/watch/fingerprint.hpp"

#ifdef __linux__
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#endif

namespace vorn::wasmdevserver::watch {

#ifdef __linux__

namespace {

std::string join(const std::string& dir, const char* name) {
  std::string p = dir;
  if (p.empty() || p.back() != '/') p += '/';
  return p + name;
}

// IN_CREATE is asked for because of directories: one made under a watched folder is watched
// from then on. A file's IN_CREATE is skipped when the events are read: its IN_CLOSE_WRITE after
// the writing follows, and a build started on the creation would read a half-written file.
constexpr uint32_t watchMask = IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ATTRIB |
                               IN_CREATE | IN_ONLYDIR | IN_DONT_FOLLOW | IN_EXCL_UNLINK;

}  // namespace

treeEvents::treeEvents(const std::vector<std::string>& dirs) {
  wakeFd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) return;
  for (const std::string& d : dirs) watchTree(d);
}

treeEvents::~treeEvents() {
  if (fd_ >= 0) close(fd_);
  if (wakeFd_ >= 0) close(wakeFd_);
}

void treeEvents::wake() {
  if (wakeFd_ < 0) return;
  uint64_t one = 1;
  (void)!write(wakeFd_, &one, sizeof one);
}

bool treeEvents::takeWake() {
  uint64_t n = 0;
  return wakeFd_ >= 0 && read(wakeFd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
}

void treeEvents::watchTree(const std::string& dir) {
  // Not a directory, a link, too deep to name, or past the per-user watch limit: the poll
  // still sees it.
  int wd = inotify_add_watch(fd_, dir.c_str(), watchMask);
  if (wd < 0) return;
  dirs_[wd] = dir;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    bool isDir = e->d_type == DT_DIR;
    std::string child = join(dir, e->d_name);
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      isDir = lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
    if (isDir) watchTree(child);
  }
  closedir(d);
}

bool treeEvents::drain() {
  bool matters = false;
  alignas(struct inotify_event) char buf[16 * 1024];
  for (;;) {
    ssize_t n = read(fd_, buf, sizeof buf);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return matters;  // EAGAIN: the queue is empty
    }
    for (char* p = buf; p < buf + n;) {
      auto* ev = reinterpret_cast<struct inotify_event*>(p);
      p += sizeof(struct inotify_event) + ev->len;
      if (ev->mask & IN_Q_OVERFLOW) {
        matters = true;  // events were lost: let the fingerprint look
        continue;
      }
      if (ev->mask & IN_IGNORED) {
        dirs_.erase(ev->wd);
        continue;
      }
      auto it = dirs_.find(ev->wd);
      if (it == dirs_.end() || ev->len == 0) continue;
      if (ev->mask & IN_ISDIR) {
        // A directory made or moved in may already hold sources; watch it from now on.
        if (ev->mask & (IN_CREATE | IN_MOVED_TO)) watchTree(join(it->second, ev->name));
        if (ev->mask & (IN_CREATE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE)) matters = true;
        continue;
      }
      if (ev->mask & IN_CREATE) continue;
      if (isWatchedFile(ev->name) && !isGeneratedFile(ev->name)) matters = true;
    }
  }
}

void treeEvents::settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  const auto now = [] { return std::chrono::steady_clock::now(); };
  const auto end = now() + limit;
  auto last = now();
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(std::min(last + quiet, end) - now());
    if (left.count() <= 0) return;
    // Only the tree's events: a wake stays pending and ends the next wait.
    struct pollfd p = {fd_, POLLIN, 0};
    int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno != EINTR) return;
    if (r > 0 && (p.revents & POLLIN) && drain()) last = now();
  }
}

bool treeEvents::wait(std::chrono::milliseconds timeout, std::chrono::milliseconds quiet) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Rounded up: poll() counts whole milliseconds, and the wait must not end before the deadline.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Without inotify the wake descriptor alone is waited on (a plain sleep without either).
    struct pollfd p[2] = {{wakeFd_, POLLIN, 0}, {fd_, POLLIN, 0}};
    int r = ::poll(p, 2, static_cast<int>(left.count()));
    if (r < 0 && errno != EINTR) {
      // A descriptor broke: fall back to sleeping out the interval, as without inotify.
      std::this_thread::sleep_until(deadline);
      return false;
    }
    if (r <= 0) continue;
    if ((p[0].revents & POLLIN) && takeWake()) return true;
    if ((p[1].revents & POLLIN) && drain()) {
      if (quiet.count() > 0) settle(quiet, timeout);
      return true;
    }
  }
}

#else  // no inotify: every wait is the plain interval

treeEvents::treeEvents(const std::vector<std::string>&) {}
treeEvents::~treeEvents() = default;
void treeEvents::watchTree(const std::string&) {}
bool treeEvents::drain() { return false; }
void treeEvents::wake() {}
bool treeEvents::takeWake() { return false; }
void treeEvents::settle(std::chrono::milliseconds, std::chrono::milliseconds) {}
bool treeEvents::wait(std::chrono::milliseconds timeout, std::chrono::milliseconds) {
  std::this_thread::sleep_for(timeout);
  return false;
}

#endif

}  // namespace vorn::wasmdevserver::watch
