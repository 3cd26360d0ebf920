// @NAME@: the application's server. Run it from the application's folder:
//
//   build/dev/bin/@NAME@ [-addr :8085] [-watch=false]     (as ./dev starts it)
//
// It serves ./wwwroot and renders the pages marked `static` (with their titles, and the
// not-found page with status 404 for a path no page matches); in watch mode (the default) it also
// builds the browser client, rebuilds on every source change and hot-swaps the open browsers.
// With -watch=false it only serves, which is how a release runs (see the release script).
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/routes.hpp"
#include "app/server_components.hpp"
#include "platform/flag/flag.hpp"
#include "platform/log/log.hpp"
#include "platform/path/path.hpp"
#include "route/pages.hpp"
#include "wasmdevserver/appbuild/build_steps.hpp"
#include "wasmdevserver/serve.hpp"
#include "wasmdevserver/stop_signals.hpp"

namespace {

// Where this application's pieces are, for the dev server's build and watch: the generator over
// app/, the stylesheet, the browser client (build/wasm) and this server itself (build/dev, the
// tree that rebuilds it fast after a save), which the running server hands over to when a build
// changed it. Paths are relative to the
// application's folder, the server's working directory.
vorn::wasmdevserver::appbuild::AppBuild appBuild() {
  vorn::wasmdevserver::appbuild::AppBuild b;
  // The vorn checkout this server was built against (CMake's VORN_DIR).
  b.FrameworkRoot = VORN_ROOT;
  b.AppDir = "./app";
  b.StylesheetEntry = "css/app.css";
  b.StylesheetOutput = "wwwroot/app.css";
  b.ClientBuildDir = "build/wasm";
  b.ClientTarget = "@NAME@_client";
  b.ClientOutput = "wwwroot/app.wasm";
  b.ServerBuildDir = "build/dev";
  b.ServerTarget = "@NAME@";
  b.ServerProgram = "build/dev/bin/@NAME@";
  b.WatchDirs = {"app", "wasm", "css", "server"};
  for (const char* pkg : {"webui", "vdom", "wasmruntime", "rsc"}) b.WatchDirs.push_back(vorn::path::Join(b.FrameworkRoot, pkg));
  return b;
}

const char* const documentHead =
    "<!DOCTYPE html>\n"
    "<html lang=\"en\">\n"
    "<head>\n"
    "<meta charset=\"utf-8\" />\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\" />\n"
    "<title>@NAME@</title>\n"
    "<link rel=\"stylesheet\" href=\"/app.css\" />\n"
    "</head>\n"
    "<body class=\"bg-neutral-50 text-neutral-900 antialiased\">\n"
    "<div id=\"app\">";

// In watch mode the live-reload script goes on its own line before "</body>".
const char* const documentTail =
    "</div>\n"
    "<script src=\"/wasm_exec.js\"></script>\n"
    "<script src=\"/wasmboot.js\"></script>\n"
    "</body>\n"
    "</html>";

std::string document(const std::string& inner) { return documentHead + inner + documentTail; }

void writeStderr(const std::string& text) {
  for (size_t done = 0; done < text.size();) {
    ssize_t n = ::write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // First, before any thread starts: Ctrl-C and SIGTERM then stop the server with one log line,
  // ending a running build step with it.
  vorn::wasmdevserver::StopOnSignals();
  vorn::flag::FlagSet flags(argc > 0 ? argv[0] : "@NAME@");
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
  vorn::wasmdevserver::appbuild::configureBuild(cfg, appBuild());
  cfg.Document = document;
  // Every page request: only the page shown is built, and many requests may render at once.
  cfg.RenderPage = [](const vorn::wasmdevserver::PageRequest& r) {
    vorn::route::Rendered page = vorn::route::RenderOnServer(app::Pages(), r.RawPath, r.RawQuery);
    return vorn::wasmdevserver::RenderedPage{std::move(page.html), std::move(page.title), page.status};
  };
  // Before anything serves; registering from static initialisers would depend on their order.
  app::registerServerComponents();

  vorn::Error err = vorn::wasmdevserver::Serve(cfg);
  vorn::log::Print(err.message());
  // The watch task and the server's threads may still run: leave without destructors.
  std::_Exit(1);
}
