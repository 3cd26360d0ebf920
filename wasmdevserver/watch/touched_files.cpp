#include "wasmdevserver/watch/touched_files.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace vorn::wasmdevserver::watch {

namespace {

struct touch {
  timespec given;  // the modification time the touch set
  timespec saved;  // the save it stands for
};

bool same(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

// Known by inode, so that every spelling of a path and every walk finds the same entry. An
// entry whose file was saved since (its time is no longer the one given) is stale and dropped
// when met; there is at most one per watched file.
std::mutex mu;
std::map<std::pair<dev_t, ino_t>, touch>& touches() {
  static auto* t = new std::map<std::pair<dev_t, ino_t>, touch>();  // never destroyed: used from any thread until exit
  return *t;
}

}  // namespace

timespec savedTime(const struct stat& st) {
  std::lock_guard<std::mutex> lock(mu);
  auto& t = touches();
  if (t.empty()) return st.st_mtim;
  auto it = t.find({st.st_dev, st.st_ino});
  if (it == t.end()) return st.st_mtim;
  if (!same(it->second.given, st.st_mtim)) {
    t.erase(it);
    return st.st_mtim;
  }
  return it->second.saved;
}

void noteTouched(const struct stat& before, const struct stat& after) {
  timespec saved = savedTime(before);
  std::lock_guard<std::mutex> lock(mu);
  touches()[{after.st_dev, after.st_ino}] = touch{after.st_mtim, saved};
}

}  // namespace vorn::wasmdevserver::watch
