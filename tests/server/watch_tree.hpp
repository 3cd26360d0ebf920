// The program test's scratch trees: an example-application folder (AppTree) and, around it, a
// framework tree with stand-in build tools and a copy of pellix (WatchTree), for the tests of
// serving and of watch mode.
#pragma once

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/process.hpp"

namespace pellix_program_test {

namespace fs = std::filesystem;
using vorn::path::testing::ReadFile;

inline const std::string kPellix = PELLIX_BINARY;

// Written beside and renamed into place, as many editors save: the watch loop never sees the
// file half written (truncated, then filled), which a busy machine can show it, and which is
// rightly two changes and two builds.
inline void writeFile(const fs::path& p, const std::string& content, bool executable = false) {
  fs::path part = p;
  part += ".part";
  vorn::path::testing::WriteFile(part, content);
  if (executable) fs::permissions(part, fs::perms::owner_all);
  fs::rename(part, p);
}

// An example-application folder three levels below a temporary framework root.
struct AppTree {
  vorn::path::testing::TempDir tmp{"vorn_pellix"};
  fs::path root = fs::canonical(tmp.path);
  fs::path app = root / "cmd/examples/pellix";
  AppTree() {
    writeFile(app / "wwwroot/app.css", "body{margin:0}");
    writeFile(app / "wwwroot/app.wasm", std::string("\0asm\x01\0\0\0", 8));
    writeFile(app / "wwwroot/index.html", "<p>not the page</p>");
    writeFile(app / "wwwroot/wasmboot.js", "// boot");
    writeFile(app / "app/page.cpp", "// page");
    fs::create_directories(app / "wasm");
    writeFile(app / "css/app.css", "@import \"tailwindcss\";");
  }
};

// A framework tree around AppTree with stand-in build tools and a copy of pellix beside a
// stand-in wasmgen. The stand-in cmake fails both targets while `failFlag` exists, and the
// server's alone while `failServerFlag` does; while `newServerFlag` exists the server target
// "rebuilds" the program as a fresh copy of pellix at build/dev/bin/pellix.
struct WatchTree : AppTree {
  fs::path bin = root / "bin";
  fs::path log = root / "build.log";
  fs::path failFlag = root / "fail";
  fs::path failServerFlag = root / "fail-server";
  fs::path newServerFlag = root / "new-server";
  fs::path faultyServerFlag = root / "faulty-server";
  fs::path builtServer = root / "build/dev/bin/pellix";
  fs::path slowFlag = root / "slow";  // the client build writes its pid to this file and waits
  // Both targets warn: the client as clang does, the server as GCC does about the same place,
  // and about one place of its own.
  fs::path warnFlag = root / "warn";
  // The client fails naming its sources by absolute path, as CMake hands them to the compiler.
  fs::path absoluteFailFlag = root / "fail-absolute";
  // The generator writes app/routes.gen.cpp, a line per page source, as the real one does:
  // through a temporary file, and only when the text changed.
  fs::path generateFlag = root / "generate";

  WatchTree() {
    fs::create_directories(bin);
    fs::copy_file(kPellix, bin / "pellix");
    fs::permissions(bin / "pellix", fs::perms::owner_all);
    std::string logLine = "echo \"$(basename \"$0\") $(pwd -P) $*\" >> '" + log.string() + "'\n";
    // Like the real one (about 10 ms), it outlasts a tick of the clock that stamps files: the
    // save that set a build off then reads as made before the compile steps started, and is not
    // taken for a save during the build (see saved_during_build.hpp), which would set off one
    // build more.
    writeFile(bin / "wasmgen",
              "#!/bin/sh\n"
              "if [ \"$1\" = --root ]; then echo '  " +
                  root.string() + "  '; exit 0; fi\n" +
                  "sleep 0.03\n" + logLine +
                  "if [ -e '" + generateFlag.string() +
                  "' ]; then\n"
                  "  ls \"$1\" | grep '[.]cpp$' | grep -v '[.]gen[.]cpp$' > \"$1/routes.gen.cpp.tmp\"\n"
                  "  if cmp -s \"$1/routes.gen.cpp.tmp\" \"$1/routes.gen.cpp\"; then rm \"$1/routes.gen.cpp.tmp\";\n"
                  "  else mv \"$1/routes.gen.cpp.tmp\" \"$1/routes.gen.cpp\"; fi\n"
                  "fi\n"
                  "echo generated routes\n",
              true);
    // The rebuilt server finds its wasmgen beside it, as in a real build tree.
    fs::create_directories(builtServer.parent_path());
    fs::copy_file(bin / "wasmgen", builtServer.parent_path() / "wasmgen");
    writeFile(root / "node_modules/.bin/tailwindcss",
              "#!/bin/sh\n" + logLine + "echo 'tailwind: done' >&2\necho 'built' > \"$4\"\n", true);
    writeFile(root / "tools/cmake",
              "#!/bin/sh\n" + logLine +
                  "if [ -e '" + failFlag.string() +
                  "' ]; then\n"
                  "  echo 'page.cpp:1:1: error: \"boom\" <here>'; echo '1 error' >&2; exit 1\n"
                  "fi\n"
                  "if [ \"$4\" = pellix ] && [ -e '" +
                  failServerFlag.string() +
                  "' ]; then\n"
                  "  echo 'server_counter.cpp:9:9: error: server side'; exit 1\n"
                  "fi\n"
                  "if [ \"$4\" = pellix ] && [ -e '" +
                  faultyServerFlag.string() +
                  "' ]; then\n"
                  "  printf '#!/bin/sh\\necho starting\\nkill -ILL $$\\n' > '" +
                  builtServer.string() +
                  ".new'\n"
                  "  chmod +x '" +
                  builtServer.string() +
                  ".new'\n"
                  "  mv '" +
                  builtServer.string() + ".new' '" + builtServer.string() +
                  "'\n"
                  "  rm '" +
                  faultyServerFlag.string() +
                  "'\n"
                  "fi\n"
                  "if [ \"$4\" = pellix ] && [ -e '" +
                  newServerFlag.string() +
                  "' ]; then\n"
                  "  mkdir -p '" +
                  builtServer.parent_path().string() +
                  "'\n"
                  "  cp '" +
                  kPellix + "' '" + builtServer.string() +
                  ".new'\n"
                  "  mv '" +
                  builtServer.string() + ".new' '" + builtServer.string() +
                  "'\n"
                  "  rm '" +
                  newServerFlag.string() +
                  "'\n"
                  "fi\n"
                  "if [ -e '" +
                  slowFlag.string() + "' ]; then echo $$ > '" + slowFlag.string() +
                  "'; sleep 60; fi\n"
                  "if [ -e '" +
                  absoluteFailFlag.string() +
                  "' ] && [ \"$4\" = pellix_client ]; then\n"
                  "  d=$(pwd -P)\n"
                  "  printf '%s\\n' \"FAILED: page.cpp.obj\" \"/usr/bin/clang++ -c $d/app/page.cpp\" "
                  "\"In file included from $d/app/page.cpp:2:\" \"$d/app/page.hpp:7:3: error: boom\" "
                  "\"/usr/include/c++/12/x.h:1:1: note: here\"; exit 1\n"
                  "fi\n"
                  "if [ -e '" +
                  warnFlag.string() +
                  "' ] && [ \"$4\" = pellix_client ]; then\n"
                  "  printf '%s\\n' \"app/page.cpp:3:7: warning: unused variable 'x' [-Wunused-variable]\" "
                  "'  int x = 1;' '      ^' '1 warning generated.'\n"
                  "fi\n"
                  "if [ -e '" +
                  warnFlag.string() +
                  "' ] && [ \"$4\" = pellix ]; then\n"
                  "  printf '%s\\n' \"app/page.cpp:3:9: warning: unused variable 'x' (GCC) [-Wunused-variable]\" "
                  "\"app/api.cpp:5:1: warning: only on the server [-Wextra]\"\n"
                  "fi\n"
                  "if [ -e '" +
                  (root / "steps-slow").string() +
                  "' ]; then\n"
                  "  if [ \"$4\" = pellix ]; then side=server; pause=0.6; else side=client; pause=0.3; fi\n"
                  "  touch '" +
                  root.string() +
                  "'/$side-running\n"
                  "  sleep $pause\n"
                  "fi\n"
                  "echo 'ninja: no work to do.'\n",
              true);
    writeFile(root / "wasmruntime/wasm_exec.js", "// the runtime shim");
  }
  std::vector<std::string> env() const {
    std::vector<std::string> e = vorn::process::Environ();
    e.push_back("PATH=" + (root / "tools").string() + ":/usr/bin:/bin");
    return vorn::process::DedupEnv(e);
  }
  std::vector<std::string> buildLog() const {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log));
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    // The generator runs first; the other three steps side by side, so in any order.
    for (size_t i = 0; i < lines.size(); i++) {
      if (lines[i].rfind("wasmgen ", 0) != 0) continue;
      size_t end = i + 1;
      while (end < lines.size() && lines[end].rfind("wasmgen ", 0) != 0) end++;
      std::sort(lines.begin() + static_cast<long>(i) + 1, lines.begin() + static_cast<long>(end));
    }
    return lines;
  }
  // The commands of one build, as buildLog() shows them.
  std::vector<std::string> steps() const {
    return {
        "wasmgen " + app.string() + " ./app",
        "cmake " + app.string() + " --build ../../../build/dev --target pellix",
        "cmake " + app.string() + " --build ../../../build/wasm --target pellix_client",
        "tailwindcss " + root.string() +
            " -i cmd/examples/pellix/css/app.css -o cmd/examples/pellix/wwwroot/app.css.tmp",
    };
  }
};

}  // namespace pellix_program_test
