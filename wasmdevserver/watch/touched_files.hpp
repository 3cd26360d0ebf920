// Files whose modification time the build set itself, and when they were really saved.
//
// Where a build tree's dependency log cannot be read, a source saved while a step compiled is
// touched (given the current time) so that the tree's build tool compiles it again (see
// appbuild/saved_during_build.hpp). The touch changes nothing a developer did: the watch loop
// must not take it for a save, and a later step must not take it for a save made during that
// step. So each touch is noted here with the time of the save it stands for, and both ask
// savedTime instead of reading the modification time: a touch then starts no build of its own,
// and the steps running side by side no longer touch each other's touches over and over.
#pragma once

#include <sys/stat.h>

#include <ctime>

namespace vorn::wasmdevserver::watch {

// The time `st` (a file's attributes) was last saved: its modification time, unless that is a
// time noteTouched gave it, then the time of the save that touch stood for.
timespec savedTime(const struct stat& st);

// After the file of `before` (its attributes before the touch) was touched and now has the
// attributes `after`: notes that `after`'s modification time is the build's, standing for the
// save savedTime(before) gives. Safe from any thread.
void noteTouched(const struct stat& before, const struct stat& after);

}  // namespace vorn::wasmdevserver::watch
