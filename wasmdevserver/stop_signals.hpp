// Stopping the dev server from outside: SIGTERM (a service manager, kill) and SIGINT (Ctrl-C)
// end the process after one log line, ending a running build step and the warm stylesheet
// builder first, so that no compiler or builder outlives the server that started it. The
// process then ends by that same signal (a shell reports 143 or 130), not with a status of 0.
#pragma once

namespace vorn::wasmdevserver {

// Blocks SIGTERM and SIGINT in the calling thread and starts a thread that waits for them.
// Call it first in main, before any other thread starts, so that every thread inherits the
// mask and only that thread sees the signals. (Child programs start with an empty mask.)
void StopOnSignals();

}  // namespace vorn::wasmdevserver
