// Wake-ups for the watch loop: the kernel's word that something changed under the watched
// trees, so that a save is polled at once instead of at the next tick of the 300 ms poll.
//
// Only a hint: the fingerprint still decides whether anything changed, and the poll still runs
// every interval without any event, so a system without inotify, a tree on a network file
// system, a directory that appears later or an event the kernel dropped cost only the wait for
// the next poll. Wakes for a file the fingerprint covers being written, renamed, deleted or
// touched, and for directories coming and going (new ones are watched from then on). A file
// being created wakes nothing until its writer closes it, so a poll never races a half-written
// new file.
//
//   treeEvents events(cfg.WatchDirs);
//   for (;;) { events.wait(pollInterval); poll(); }
#pragma once

#include <chrono>
#include <map>
#include <string>
#include <vector>

namespace vorn::wasmdevserver::watch {

class treeEvents {
 public:
  // Watches each directory and every directory below it (symbolic links are not followed). A
  // directory that cannot be watched is left to the poll.
  explicit treeEvents(const std::vector<std::string>& dirs);
  ~treeEvents();
  treeEvents(const treeEvents&) = delete;
  treeEvents& operator=(const treeEvents&) = delete;

  // Returns true as soon as something changed under the trees since the last call, or false
  // once `timeout` has passed without a change. Without inotify it sleeps `timeout` and
  // returns false.
  bool wait(std::chrono::milliseconds timeout);

  // Ends the current or next wait at once, as a change would (wait returns true). Safe from any
  // thread; several wakes before a wait end one wait.
  void wake();

  // Whether the kernel delivers events (false where inotify is missing or failed to start).
  bool active() const { return fd_ >= 0; }

 private:
  void watchTree(const std::string& dir);
  // Reads every queued event; true when one of them matters to the fingerprint.
  bool drain();
  // Clears a pending wake; true when there was one.
  bool takeWake();

  int fd_ = -1;
  int wakeFd_ = -1;                  // an eventfd, or -1 where there is none (wake then does nothing)
  std::map<int, std::string> dirs_;  // watch descriptor -> directory path
};

}  // namespace vorn::wasmdevserver::watch
