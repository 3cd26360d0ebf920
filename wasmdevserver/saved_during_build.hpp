// Saves that land while a build runs.
//
// A compiler that is still reading a source when it is saved writes an object file newer than
// the save, and the build tool, which compares modification times, then takes the object for
// current: the next build would keep the old code (with the server build beside the client's,
// a save during a compile is common). So after each build, every watched file modified since
// the compile steps started gets the current time as its modification time (its content untouched):
// newer than any output, it is compiled again by the build that follows.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace vorn::wasmdevserver {

// The wall-clock time now, as file modification times are kept.
timespec fileClockNow();

// Sets the modification time of every watched file (see isWatchedFile) under `dirs` that was
// modified at or after `since` to now. Unreadable entries are skipped.
void touchSavedSince(const std::vector<std::string>& dirs, timespec since);

}  // namespace vorn::wasmdevserver
