// Handing the running development server over to its rebuilt program without closing the
// listening socket, so no browser sees a refused connection while the server code changes.
//
// The serving process stops accepting (the socket keeps listening, so new connections wait in
// its backlog), lets the requests in flight finish (http::Stopper::handOver), and then execs
// the new program in its own place: same process id, arguments, working directory and
// standard streams, the same environment plus
//   LISTEN_FDS=1, LISTEN_PID=<the process id>   descriptor 3: the listening socket, by the
//                                                socket-activation convention
//   VORN_DEVSERVER_STATE=4                       descriptor 4: what the watch task knew, and
//                                                the numbers of the connections passed along
// The keep-alive connections that wait for their next request stay open across the exec at
// the descriptor numbers they have (the only ones besides 3 and 4 left open), so a browser's
// next request on one is answered by the new program instead of meeting a closed socket. They
// keep their numbers rather than being moved next to descriptor 3 as LISTEN_FDS would have it:
// a move would overwrite descriptors that threads still running may be using.
// The new process serves the socket and those connections at once, skips the first build (its
// outputs are current), keeps the stored build error for the browsers, and starts watching
// from the fingerprint the last build covered, so a save made during the switch still starts a
// build. Live-reload sockets close with the old process; the browsers' script connects again
// on its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::wasmdevserver::handover {

// What survives a handover.
struct watchState {
  // The fingerprint the watch task compares the next poll against.
  int64_t fingerprint = 0;
  // The hub's stored error message ("" for none), sent to every browser that connects.
  std::string errorMessage;
  // Whether the browsers are still to be told to swap in the build that made the new program:
  // the new server tells each browser that reconnects, so their new client's first requests
  // are the new server's.
  bool reload = false;
  // The warnings message to send them after the reload ("" for none; one line of JSON).
  std::string warnings;
};

// What a process started by a handover was given.
struct inheritance {
  watchState state;
  // Accepted connections, each waiting for its next request with nothing of it read: this
  // process's own from here on, close-on-exec. Numbers in the state that are not an accepted
  // TCP socket are left out.
  std::vector<int> connections;
};

// Keeps descriptors 3 and 4 for a handover (on /dev/null while they are not in use), so no
// socket or file of this process ever lands on them. Call once, before other threads start.
void reserveHandoverDescriptors();

// What was handed to this process, when it was started by a handover: read from the
// descriptor VORN_DEVSERVER_STATE names, which then goes back to being a reserved one. The
// variable is removed from the environment. nullopt when this process was started otherwise.
// Call before any thread or child process starts.
std::optional<inheritance> inheritedState();

// What the program a build writes is to this process.
enum class rebuilt {
  // `program` is the file this process was started from, unchanged since (or it cannot be read).
  unchanged,
  // `program` is the file this process was started from, rewritten since: the one to hand over to.
  changed,
  // This process was started from another file (a sanitizer build, a copy): it never hands
  // over to `program`, which would replace it by a program it was not.
  otherProgram,
};
rebuilt compareProgram(const std::string& program);

// The path this process was started from, as the kernel resolved it when it started (also after
// the file was replaced since). Taken the first time this or compareProgram is called:
// reserveHandoverDescriptors calls it first thing.
const std::string& runningProgram();

// The one line said, once per process, when a good build made a server program that this
// process is not (compareProgram gave otherProgram):
//   "server program not handed over to: this server runs <running>, the build makes <program>
//   (start that program to have server edits served)"
// Later calls say nothing.
void sayNotTheProgram(const std::string& program);

// Starts `program` as a handover would (this process's arguments, working directory and
// environment) but with VORN_DEVSERVER_PROBE set, which makes it stop with status 0 as soon as
// Serve is reached: a program that cannot even start (a fault in a static initialiser, say)
// is then never handed the socket, and the old server goes on. Error: it did not get there;
// the text is "the rebuilt server program does not start: <reason>" followed by what it printed.
Error probeProgram(const std::string& program, std::string& output);

// Whether this process was started by probeProgram.
bool probing();

// Replaces this process by `program` (its arguments: this process's own, read from
// /proc/self/cmdline), passing `listenFd` (when >= 0), `state` and `connections` (accepted
// sockets, above descriptor 4) as above; every other descriptor closes. Comes back only when
// that failed, with the reason; the process then carries on as it was, `connections` still
// open and close-on-exec.
Error execHandover(const std::string& program, int listenFd, const watchState& state,
                   const std::vector<int>& connections = {});

}  // namespace vorn::wasmdevserver::handover
