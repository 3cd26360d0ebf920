// pellix: the example application's development server.
//
// Started from the example application's folder (cmd/examples/pellix), it serves ./wwwroot
// and renders the application's pages; in watch mode (the default) it also builds the client,
// rebuilds on every source change and live-reloads the open browsers.
//
//   pellix [-addr :8085] [-watch=false]
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/api.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/server_components.hpp"
#include "cmd/examples/pellix/server/app_build.hpp"
#include "cmd/examples/pellix/server/document.hpp"
#include "platform/flag/flag.hpp"
#include "platform/log/log.hpp"
#include "wasmdevserver/serve.hpp"
#include "wasmdevserver/stop_signals.hpp"

namespace {

void writeStderr(const std::string& text) {
  const char* p = text.data();
  size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // First, before any thread starts: every thread inherits the blocked stop signals.
  vorn::wasmdevserver::StopOnSignals();
  vorn::flag::FlagSet flags(argc > 0 ? argv[0] : "pellix");
  std::string* addr = flags.String("addr", ":8085", "listen address");
  bool* watch = flags.Bool("watch", true, "watch sources, rebuild wasm, hot-reload");
  auto parsed = flags.Parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
  if (parsed.outcome != vorn::flag::Outcome::Parsed) {
    writeStderr(parsed.output);
    return parsed.exitCode();
  }

  // A browser that goes away mid-response must cost one failed write, not the process.
  signal(SIGPIPE, SIG_IGN);

  vorn::wasmdevserver::Config cfg;
  cfg.Addr = *addr;
  cfg.Dir = "./wwwroot";
  cfg.Watch = *watch;
  vorn::wasmdevserver::appbuild::configureBuild(cfg, pellix::appBuild());
  cfg.Document = pellix::document;
  cfg.Render = app::render;
  cfg.Handle = app::apiRoutes;
  // The component registry is filled here, once, before anything serves: registering from a
  // static initialiser would depend on the order of translation units.
  app::registerServerComponents();

  vorn::Error err = vorn::wasmdevserver::Serve(cfg);
  vorn::log::Print(err.message());
  // The watch task and the server's threads may still be running: leave at once, as a fatal
  // log line does, without running destructors under them.
  std::_Exit(1);
}
