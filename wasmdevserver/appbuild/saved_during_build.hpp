// Saves that land while a build runs.
//
// A compiler that is still reading a source when it is saved writes an object file newer than
// the save, and the build tool, which compares modification times, then takes the object for
// current: the next build would keep the old code (with the server build beside the client's,
// a save during a compile is common). So after each build, every watched file modified since
// the compile steps started gets the current time as its modification time (its content untouched):
// newer than any output, it is compiled again by the build that follows.
//
// With the client and the server built in two trees at different times, a touch made for one
// tree also makes the other compile the file again, and wakes the watch loop for a build that
// changes nothing. So where a tree is built by Ninja, only that tree's outputs are put right:
// every output whose recorded dependencies include a file saved since its step started, and
// which was written at or after that save, is removed, so the next build makes it again. The
// touch stays for build tools without a dependency log. Each touch is noted with the save it
// stands for (watch/touched_files.hpp): the fingerprint does not take it for a change, and
// "saved since" means saved by someone, so the two trees' steps, which run side by side, do not
// touch each other's touches again and again. One save during a build is one more build.
#pragma once

#include <ctime>
#include <string>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::wasmdevserver::appbuild {

// The wall-clock time now, as file modification times are kept.
timespec fileClockNow();

// Sets the modification time of every watched file (see isWatchedFile) under `dirs` that was
// saved at or after `since` (see watch::savedTime) to now, and notes the touch. Unreadable
// entries are skipped.
void touchSavedSince(const std::vector<std::string>& dirs, timespec since);

// Removes the outputs of the Ninja tree `buildDir` that may hold the content a watched file
// under `dirs` had before it was saved at or after `since` (see above), reading the tree's
// dependency log with `ninja` (a path, or a name looked up on $PATH). Sets `removed` to how
// many it removed. Runs nothing when no watched file was saved since then. Error: the log
// could not be read (not a Ninja tree, no ninja): nothing was removed.
Error dropOutputsOfSavedSince(const std::string& ninja, const std::string& buildDir,
                              const std::vector<std::string>& dirs, timespec since, int& removed);

// One step's worth: dropOutputsOfSavedSince, or the touch when that cannot read the tree.
void settleSavedSince(const std::string& ninja, const std::string& buildDir, const std::vector<std::string>& dirs,
                      timespec since);

}  // namespace vorn::wasmdevserver::appbuild
