#include "wasmdevserver/stop_signals.hpp"

#include <signal.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "platform/log/log.hpp"
#include "platform/process/process.hpp"

namespace vorn::wasmdevserver {

namespace {

sigset_t stopSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

// Ends the process by `sig` itself, with its default action: whoever started the server (a
// shell, which then says 130 or 143, a process manager, CI) learns it was stopped, not that
// it finished. The I/O threads, the watch task and handlers may be mid-work: like a fatal log
// line, this runs no destructors under them. Only this thread unblocks the signal, so it is
// delivered here, now.
[[noreturn]] void endBy(int sig) {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  sigemptyset(&dfl.sa_mask);
  sigaction(sig, &dfl, nullptr);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  raise(sig);
  // Not reached; should the signal not end the process, the status still says it stopped.
  std::_Exit(128 + sig);
}

}  // namespace

void StopOnSignals() {
  sigset_t set = stopSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int sig = 0;
    while (sigwait(&set, &sig) != 0) {
    }
    vorn::log::Print(std::string("stopping on ") + (sig == SIGINT ? "interrupt" : "terminate") +
                     " signal");
    vorn::process::EndRunning();
    endBy(sig);
  }).detach();
}

}  // namespace vorn::wasmdevserver
