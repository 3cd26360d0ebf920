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
    // The I/O threads, the watch task and handlers may be mid-work: leave at once, as a fatal
    // log line does, without running destructors under them.
    std::_Exit(0);
  }).detach();
}

}  // namespace vorn::wasmdevserver
