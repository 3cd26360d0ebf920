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
  // returns false. With `quiet` > 0 a change ends the wait only once no further change has
  // come for `quiet`, and at the latest `timeout` after that first change: the files an editor
  // saves together ("Save All", a few milliseconds apart) are then one change, never a first
  // one alone and the rest after it. A wake() ends the wait at once, except while it waits
  // for that quiet (the wake is kept for the next wait).
  bool wait(std::chrono::milliseconds timeout, std::chrono::milliseconds quiet = std::chrono::milliseconds(0));

  // Ends the current or next wait at once, as a change would (wait returns true). Safe from any
  // thread; several wakes before a wait end one wait.
  void wake();

  // Whether the kernel delivers events (false where inotify is missing or failed to start).
  bool active() const { return fd_ >= 0; }

 private:
  void watchTree(const std::string& dir);
  // Reads every queued event; true when one of them matters to the fingerprint.
  bool drain();
  // After a change: until no further change came for `quiet`, or `limit` has passed.
  void settle(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // Clears a pending wake; true when there was one.
  bool takeWake();

  int fd_ = -1;
  int wakeFd_ = -1;                  // an eventfd, or -1 where there is none (wake then does nothing)
  std::map<int, std::string> dirs_;  // watch descriptor -> directory path
};

}  // namespace vorn::wasmdevserver::watch
