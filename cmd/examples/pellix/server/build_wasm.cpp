#include "cmd/examples/pellix/server/build_wasm.hpp"

#include <unistd.h>

#include "platform/path/path.hpp"
#include "platform/process/process.hpp"
#include "wasmdevserver/shim.hpp"

namespace pellix {

namespace {

// The framework root, three levels above the example application's folder we run in.
constexpr const char* frameworkRoot = "../../..";

std::string workingDirectory() {
  char buf[4096];
  if (!getcwd(buf, sizeof buf)) return ".";
  return buf;
}

}  // namespace

vorn::Result<buildCommands> defaultBuildCommands() {
  auto wasmgen = vorn::wasmdevserver::wasmgenBesideExecutable();
  VORN_TRY(wasmgen);
  buildCommands c;
  c.wasmgen = *wasmgen;
  // Step 2 runs in the framework root, so a relative path would be taken from there; the
  // absolute one says plainly which file runs.
  c.tailwind = vorn::path::Clean(workingDirectory() + "/" + frameworkRoot +
                                 "/node_modules/.bin/tailwindcss");
  c.cmake = "cmake";
  return c;
}

vorn::wasmdevserver::BuildResult buildWasm() {
  auto commands = defaultBuildCommands();
  if (commands.failed()) return {"", commands.error()};
  return buildWasmWith(*commands);
}

vorn::wasmdevserver::BuildResult buildWasmWith(const buildCommands& commands) {
  const vorn::process::Command steps[] = {
      {commands.wasmgen, {"./app"}},
      {commands.tailwind,
       {"-i", "cmd/examples/pellix/css/app.css", "-o", "cmd/examples/pellix/wwwroot/app.css"},
       frameworkRoot},
      {commands.cmake, {"--build", "../../../build/wasm", "--target", "pellix_client"}},
  };
  vorn::process::RunResult last;
  for (const vorn::process::Command& step : steps) {
    last = vorn::process::CombinedOutput(step);
    if (last.error.failed()) break;
  }
  return {std::move(last.output), std::move(last.error)};
}

}  // namespace pellix
